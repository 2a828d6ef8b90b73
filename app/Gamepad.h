#ifndef VELMORAK_APP_GAMEPAD_H
#define VELMORAK_APP_GAMEPAD_H

#include <SDL.h>

#include "app/Input.h"

// What a gamepad means to the game, as pure functions of what SDL reports.
//
// Steering: the stick (axes 0 and 1) counts by its sign once it is further
// than kDeadZone from centre on that axis (pads at rest read a few
// hundredths off centre); the D-pad steers like the stick pushed all the
// way and wins over it where it is pressed. The D-pad is hat 0 natively; in
// the browser, where Emscripten's SDL has no hats, it is buttons 12 to 15 of
// the standard mapping.
// Buttons, as keys: A (button 0) and Start are Return, B (button 1) and
// Back are Escape, the D-pad's up and down are Up and Down. The loops take
// from that what they use (the menu Return, Up and Down; the match Escape).
// Native button numbers follow the Linux layout of Xbox-style pads (Back 6,
// Start 7); the browser's follow the standard mapping (Back 8, Start 9).
class Gamepad {
public:
    static constexpr int kDeadZone = 8000;  // of 32767: SDL's usual choice

    // The buttons of one layout; -1 where it has none (the D-pad is a hat).
    struct Layout {
        int a, b, back, start;
        int up, down, left, right;
    };
    static const Layout kNative;
    static const Layout kBrowser;
    static const Layout& layout();  // the one this build runs with

    // The steering of one reading: *x and *y each −1, 0 or +1 (+y is down).
    static void steering(const PadState& state, const Layout& layout, int* x, int* y);
    // The key a joystick event stands for; SDLK_UNKNOWN for none.
    static SDLKey keyFor(const SDL_Event& event, const Layout& layout);

    // The first joystick, opened with its events on the first time one is
    // there and kept open after; null while there is none. A or Start held
    // as it opens is queued as a press.
    static SDL_Joystick* first();
};

#endif
