#include "app/FrameRate.h"

#include <cmath>

#include "app/Clock.h"
#include "app/FixedOutput.h"

namespace {
double g_frameTime = 0.0;  // clock reading of the previous call, s
}  // namespace

FrameSteps PlanFrameSteps(double interval, double previous) {
    if (interval <= 0.0) return {1, 0.0};
    if (interval <= kMaxFrameStep) return {1, interval};
    if (interval > kLongestPlayedFrame || interval > kStallFactor * previous) return {1, kMaxFrameStep};
    // The tolerance keeps a frame of exactly n steps from becoming n + 1.
    const int count = static_cast<int>(std::ceil(interval / kMaxFrameStep - 1e-9));
    return {count, interval / count};
}

double CalculateFrameRate() {
    static double framesPerSecond = 0.0;  // calls since the last report
    static double lastTime = 0.0;         // clock reading of the last report

    const double currentTime = Clock::now();
    const double frameInterval = currentTime - g_frameTime;
    g_frameTime = currentTime;
    framesPerSecond += 1;
    if (currentTime - lastTime > 1.0) {
        FixedOutput::write(FixedOutput::kFps, framesPerSecond);
        lastTime = currentTime;
        framesPerSecond = 0;
    }
    return frameInterval;
}

void RestartFrameInterval() { g_frameTime = Clock::now(); }
