/*
 * Both readings go through one replaceable tick function, so seconds and raw ticks agree whichever
 * source is installed.
 */
#include "app/Clock.h"

#include <SDL.h>

namespace {
std::uint32_t sdlTicks() { return SDL_GetTicks(); }
Clock::TickSource g_tickSource = sdlTicks;
}

double Clock::now() {
    return static_cast<double>(static_cast<std::uint64_t>(g_tickSource())) * 0.001;
}

std::uint32_t Clock::ticks() { return g_tickSource(); }

void Clock::setTickSource(TickSource source) { g_tickSource = source ? source : sdlTicks; }
