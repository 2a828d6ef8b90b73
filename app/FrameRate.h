#ifndef VELMORAK_APP_FRAMERATE_H
#define VELMORAK_APP_FRAMERATE_H

// The frame interval, and how the match plays it.
//
// The rules move everything by the time a step covers, so a step is never
// longer than kMaxFrameStep, the frame of 30 frames a second: at 30 frames
// a second and faster a frame is one step, as it always was. A longer frame
// at a steady slower rate is played in equal sub-steps, so that the actors
// cover as much ground in a second as at 60 frames a second and stay in
// step with the timers (pauses, collisions, the match clock), which keep
// the real clock. A stall (a frame longer than kLongestPlayedFrame, or more
// than kStallFactor times the frame before it: a suspended process, a
// debugger, a paused tab) is not played back: it is cut to one step of
// kMaxFrameStep, so that nothing moves further in the frame after it than
// in a frame at 30 frames a second.

// The longest span of play one step covers, s: a frame at 30 frames a second.
constexpr double kMaxFrameStep = 1.0 / 30.0;
// The longest frame played in full, s: 3 frames a second with room for jitter.
constexpr double kLongestPlayedFrame = 0.5;
// A frame more than this many times longer than the one before it is a stall.
constexpr double kStallFactor = 2.0;

// How one frame is played: `count` steps (at least 1) of `seconds` each.
struct FrameSteps {
    int count;
    double seconds;  // 0 .. kMaxFrameStep
};

// The steps that play a frame of `interval` seconds after one of `previous`
// seconds (see above); a negative interval (the tick count wrapped) is 0.
FrameSteps PlanFrameSteps(double interval, double previous);

// Returns the seconds since its previous call (the last frame's duration)
// and, a little over once a second, writes "fps: N" to standard output with
// the number of calls in the window that just closed. Called once per frame,
// from Camera::update() only.
double CalculateFrameRate();

// The next CalculateFrameRate() measures from now: a match's first frame
// does not count the countdown before it.
void RestartFrameInterval();

#endif
