#ifndef VELMORAK_APP_CLOCK_H
#define VELMORAK_APP_CLOCK_H

#include <cstdint>

// The game's one clock: SDL's millisecond tick read as seconds.
//
// Everything that keeps time (Timer, CalculateFrameRate) asks Clock::now().
// The tick source is SDL_GetTicks unless a test installs its own, which lets
// the rules be driven deterministically.
class Clock {
public:
    using TickSource = std::uint32_t (*)();

    // Seconds since SDL started: ticks widened to 64 bits, times 0.001.
    static double now();
    // The raw tick count in milliseconds.
    static std::uint32_t ticks();
    // Replaces the tick source; nullptr restores SDL_GetTicks.
    static void setTickSource(TickSource source);
};

#endif
