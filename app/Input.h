#ifndef VELMORAK_APP_INPUT_H
#define VELMORAK_APP_INPUT_H

#include <SDL.h>

// One reading of a joystick: what the steering looks at.
struct PadState {
    Sint16 x;        // axis 0, left < 0 < right
    Sint16 y;        // axis 1, up < 0 < down
    Uint8 hat;       // hat 0, SDL_HAT_* bits; SDL_HAT_CENTERED without one
    Uint32 buttons;  // bit i: button i is held (only the D-pad's buttons are read)
};

// Where the game reads the keyboard and joystick state from.
//
// By default this is SDL's own state (SDL_GetKeyState, the SDL_Joystick*
// readers), refreshed whenever the event queue is pumped. Tests install a
// key array and a pad reader of their own to drive the controls
// deterministically.
class Input {
public:
    using PadSource = PadState (*)(SDL_Joystick* joystick);

    // The key-state array indexed by SDLKey, as SDL_GetKeyState(NULL) gives it.
    static const Uint8* keyState();
    // The stick, the hat and the D-pad's buttons of one joystick.
    static PadState padState(SDL_Joystick* joystick);

    // Replaces the key array (SDLK_LAST entries); nullptr restores SDL's.
    static void setKeyState(const Uint8* keys);
    // Replaces the pad reader; nullptr restores SDL's.
    static void setPadSource(PadSource source);
};

#endif
