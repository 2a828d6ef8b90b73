// The stop signal's handlers, in child processes of their own: a first
// SIGINT or SIGTERM is only noted, a second one ends the process.
#include <csignal>
#include <cstdlib>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/StopSignal.h"

namespace {

const int kSignals[] = {SIGINT, SIGTERM};

TEST(StopSignalDeathTest, AFirstSignalIsNotedAndTheProcessGoesOn) {
    for (int sig : kSignals) {
        EXPECT_EXIT(
            {
                StopSignal::clear();
                StopSignal::install();
                if (StopSignal::requested()) _exit(2);
                std::raise(sig);
                _exit(StopSignal::requested() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << sig;
    }
}

TEST(StopSignalDeathTest, ASecondSignalOfTheSameKindEndsTheProcess) {
    for (int sig : kSignals) {
        EXPECT_EXIT(
            {
                StopSignal::install();
                std::raise(sig);
                std::raise(sig);
                _exit(0);
            },
            ::testing::KilledBySignal(sig), "")
            << sig;
    }
}

}  // namespace
