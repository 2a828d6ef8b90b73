#ifndef VELMORAK_APP_STOPSIGNAL_H
#define VELMORAK_APP_STOPSIGNAL_H

// A request from outside the game to end it: SIGINT (Ctrl+C in a terminal)
// or SIGTERM (kill, a desktop session that ends).
//
// SDL would turn both into the quit event of a window close, which the menu
// ignores and a match takes as a win. install() replaces SDL's handlers with
// one that only sets a flag; every frame loop (menu, countdown, match, final
// sequence) reads requested() once a frame and returns, and the program
// ends through its usual exit path, which restores the video mode, with
// exit code 0. The handlers are one-shot: a second signal of the same kind,
// while the first is being honoured, ends the process at once.
class StopSignal {
public:
    static void install();    // after SDL_Init, which installs handlers of its own
    static bool requested();  // a stop was asked for
    static void request();    // ask for one from inside, as a signal does
    static void clear();      // forget it (for tests)
};

#endif
