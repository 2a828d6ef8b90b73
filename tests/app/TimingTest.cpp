#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/Clock.h"
#include "tests/support/CoutCapture.h"
#include "app/FrameRate.h"
#include "app/SystemConfig.h"
#include "app/Timer.h"

namespace {

std::uint32_t g_ms = 0;
std::uint32_t fakeTicks() { return g_ms; }

class Timing : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setTickSource(fakeTicks);
        g_ms = 0;
    }
    void TearDown() override { Clock::setTickSource(nullptr); }
};

TEST_F(Timing, ClockReadsTicksAsSeconds) {
    g_ms = 1500;
    EXPECT_DOUBLE_EQ(Clock::now(), 1.5);
    g_ms = 0xFFFFFFFFu;  // widened without sign, never negative
    EXPECT_DOUBLE_EQ(Clock::now(), 4294967.295);
}

TEST_F(Timing, TimerCountsFromConstructionUntilReset) {
    g_ms = 1000;
    Timer t;
    EXPECT_EQ(t.update(), 0.0);
    g_ms = 1250;
    EXPECT_DOUBLE_EQ(t.update(), 0.25);
    g_ms = 1750;
    EXPECT_DOUBLE_EQ(t.update(), 0.75);  // reading does not restart it
    t.reset();
    EXPECT_EQ(t.update(), 0.0);
    g_ms = 1751;
    EXPECT_NEAR(t.update(), 0.001, 1e-12);
}

// CalculateFrameRate keeps process-wide state from clock 0 on, so its whole
// life is one test: the first interval, the strict one-second window, the
// count printed as an integer.
TEST_F(Timing, FrameRateMeasuresIntervalsAndReportsOnceASecond) {
    {
        CoutCapture out;
        g_ms = 1000;  // exactly one second after clock 0: not yet a report
        EXPECT_DOUBLE_EQ(CalculateFrameRate(), 1.0);
        EXPECT_EQ(out.text(), "");
    }
    {
        CoutCapture out;
        g_ms = 1016;  // second call, window now over one second long
        EXPECT_NEAR(CalculateFrameRate(), 0.016, 1e-12);
        EXPECT_EQ(out.text(), "fps: 2\n");
    }
    {
        // 60 more calls 16 ms apart: the window restarted at 1016 and closes
        // at the first call past 2016 (call 63 at 2024 ms), counting 63.
        CoutCapture out;
        for (int i = 0; i < 63; ++i) {
            g_ms += 16;
            EXPECT_NEAR(CalculateFrameRate(), 0.016, 1e-12);
            if (i < 62) {
                EXPECT_EQ(out.text(), "") << "call " << i;
            }
        }
        EXPECT_EQ(out.text(), "fps: 63\n");
    }
    {
        // A long pause is one long interval, and one report counting 1.
        CoutCapture out;
        g_ms += 5000;
        EXPECT_DOUBLE_EQ(CalculateFrameRate(), 5.0);
        EXPECT_EQ(out.text(), "fps: 1\n");
    }
}

// How a frame is played: one step up to 1/30 s; a steady slower frame in
// equal steps of at most 1/30 s, up to half a second; a stall (longer than
// that, or more than twice the frame before) as one step of 1/30 s.
TEST(FrameStepsTest, LongFramesArePlayedInStepsOfAtMostAThirtiethAndStallsAreCut) {
    const double bound = 1.0 / 30.0;
    struct Case {
        double interval, previous;
        int count;
        double seconds;
    };
    const Case cases[] = {
        {0.016, 0.016, 1, 0.016},
        {0.033, 0.0, 1, 0.033},          // the frame of 30 fps is one step after anything
        {bound, 0.0, 1, bound},
        {0.0, 0.016, 1, 0.0},            // a frame with no time still updates the world once
        {-4294967.0, 0.016, 1, 0.0},     // the tick count wrapped: no step backwards
        {0.034, 0.034, 2, 0.017},
        {0.070, 0.070, 3, 0.070 / 3},
        {0.100, 0.100, 3, 0.100 / 3},    // exactly three steps, not four
        {1.0 / 3.0, 1.0 / 3.0, 10, bound},
        {0.5, 0.5, 15, bound},           // the longest frame played in full
        {0.100, 0.050, 3, 0.100 / 3},    // twice the frame before is still a rate
        {0.100, 0.049, 1, bound},        // more is a stall
        {0.600, 0.016, 1, bound},
        {0.600, 0.600, 1, bound},        // a stall after a stall
        {5.0, 0.016, 1, bound},
        {3600.0, 5.0, 1, bound},
    };
    for (const Case& c : cases) {
        const FrameSteps steps = PlanFrameSteps(c.interval, c.previous);
        EXPECT_EQ(steps.count, c.count) << c.interval << " after " << c.previous;
        EXPECT_NEAR(steps.seconds, c.seconds, 1e-12) << c.interval << " after " << c.previous;
        EXPECT_LE(steps.seconds, bound);
    }
}

TEST_F(Timing, RestartMakesTheNextIntervalCountFromNow) {
    CoutCapture quiet;
    g_ms = 50000;
    CalculateFrameRate();
    g_ms = 53500;  // a countdown later
    RestartFrameInterval();
    g_ms = 53516;
    EXPECT_NEAR(CalculateFrameRate(), 0.016, 1e-12);
    g_ms = 53532;
    EXPECT_NEAR(CalculateFrameRate(), 0.016, 1e-12);  // and on from there as before
}

TEST(SystemConfigTest, ScreenIsAlways1024By768) {
    EXPECT_EQ(SystemConfig::getInstance(), SystemConfig::getInstance());
    EXPECT_EQ(SystemConfig::getInstance()->getWidth(), 1024);
    EXPECT_EQ(SystemConfig::getInstance()->getHeight(), 768);
}

}  // namespace
