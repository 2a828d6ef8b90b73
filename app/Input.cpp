/*
 * Keyboard and pad reads each check for an installed override first, then fall back to the
 * platform's keys or a live SDL reading.
 */
#include "app/Input.h"

#include <initializer_list>

#include "app/Gamepad.h"
#include "app/Platform.h"

namespace {

const Uint8* g_keys = nullptr;
Input::PadSource g_padSource = nullptr;

PadState sdlPadState(SDL_Joystick* joystick) {
    PadState state = {SDL_JoystickGetAxis(joystick, 0), SDL_JoystickGetAxis(joystick, 1), SDL_HAT_CENTERED, 0};
    if (SDL_JoystickNumHats(joystick) > 0) state.hat = SDL_JoystickGetHat(joystick, 0);
    const Gamepad::Layout& layout = Gamepad::layout();
    const int count = SDL_JoystickNumButtons(joystick);
    // Native layouts hold -1 here, so no bit is set and the hat alone carries the D-pad; in the
    // browser, button 12 held sets bit 12. Staying below 32 keeps the shift inside the mask.
    for (int button : {layout.up, layout.down, layout.left, layout.right}) {
        if (button >= 0 && button < count && button < 32 && SDL_JoystickGetButton(joystick, button)) {
            state.buttons |= Uint32{1} << button;
        }
    }
    return state;
}

}  // namespace

const Uint8* Input::keyState() { return g_keys ? g_keys : Platform::keyState(); }

PadState Input::padState(SDL_Joystick* joystick) {
    return g_padSource ? g_padSource(joystick) : sdlPadState(joystick);
}

void Input::setKeyState(const Uint8* keys) { g_keys = keys; }

void Input::setPadSource(PadSource source) { g_padSource = source; }
