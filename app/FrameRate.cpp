#include "app/FrameRate.h"

#include "app/Clock.h"
#include "app/FixedOutput.h"

double CalculateFrameRate() {
    static double framesPerSecond = 0.0;  // calls since the last report
    static double lastTime = 0.0;         // clock reading of the last report
    static double frameTime = 0.0;        // clock reading of the previous call

    const double currentTime = Clock::now();
    const double frameInterval = currentTime - frameTime;
    frameTime = currentTime;
    framesPerSecond += 1;
    if (currentTime - lastTime > 1.0) {
        FixedOutput::write(FixedOutput::kFps, framesPerSecond);
        lastTime = currentTime;
        framesPerSecond = 0;
    }
    return frameInterval;
}
