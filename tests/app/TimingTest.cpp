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

TEST(SystemConfigTest, ScreenIsAlways1024By768) {
    EXPECT_EQ(SystemConfig::getInstance(), SystemConfig::getInstance());
    EXPECT_EQ(SystemConfig::getInstance()->getWidth(), 1024);
    EXPECT_EQ(SystemConfig::getInstance()->getHeight(), 768);
}

}  // namespace
