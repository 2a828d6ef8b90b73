#include "app/StopSignal.h"

#include <csignal>

#include <signal.h>

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void onStopSignal(int) { g_stopRequested = 1; }

}  // namespace

void StopSignal::install() {
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART: a read or write that the signal interrupts carries on.
    // SA_RESETHAND: the next signal of the kind takes its default action.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopSignal::requested() { return g_stopRequested != 0; }

void StopSignal::request() { g_stopRequested = 1; }

void StopSignal::clear() { g_stopRequested = 0; }
