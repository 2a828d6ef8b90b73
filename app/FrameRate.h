#ifndef VELMORAK_APP_FRAMERATE_H
#define VELMORAK_APP_FRAMERATE_H

// Returns the seconds since its previous call (the last frame's duration)
// and, a little over once a second, writes "fps: N" to standard output with
// the number of calls in the window that just closed. Called once per frame,
// from Camera::update() only.
double CalculateFrameRate();

#endif
