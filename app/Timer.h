#ifndef VELMORAK_APP_TIMER_H
#define VELMORAK_APP_TIMER_H

// A stopwatch in seconds on the game clock (Clock::now()).
// update() reads the time since construction or the last reset() and does
// not restart the watch.
class Timer {
public:
    Timer();
    virtual ~Timer();

    double update();  // seconds since construction or the last reset()
    void reset();     // restart from now

protected:
    double _beginningTime;  // clock reading at construction or last reset, s
};

#endif
