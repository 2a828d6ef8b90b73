#ifndef VELMORAK_APP_INPUT_H
#define VELMORAK_APP_INPUT_H

#include <SDL.h>

// Where the game reads the keyboard and joystick state from.
//
// By default this is SDL's own state (SDL_GetKeyState, SDL_JoystickGetAxis),
// refreshed whenever the event queue is pumped. Tests install a key array
// and an axis function of their own to drive the controls deterministically.
class Input {
public:
    using AxisSource = Sint16 (*)(SDL_Joystick* joystick, int axis);

    // The key-state array indexed by SDLKey, as SDL_GetKeyState(NULL) gives it.
    static const Uint8* keyState();
    // The signed reading of one joystick axis.
    static Sint16 joystickAxis(SDL_Joystick* joystick, int axis);

    // Replaces the key array (SDLK_LAST entries); nullptr restores SDL's.
    static void setKeyState(const Uint8* keys);
    // Replaces the axis reader; nullptr restores SDL_JoystickGetAxis.
    static void setAxisSource(AxisSource source);
};

#endif
