/*
 * Only the start is stored; each reading subtracts it from the clock.
 */
#include "app/Timer.h"

#include "app/Clock.h"

Timer::Timer() : _beginningTime(Clock::now()) {}

Timer::~Timer() {}

double Timer::update() { return Clock::now() - _beginningTime; }

void Timer::reset() { _beginningTime = Clock::now(); }
