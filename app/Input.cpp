#include "app/Input.h"

#include "app/Platform.h"

namespace {
const Uint8* g_keys = nullptr;
Input::AxisSource g_axisSource = nullptr;
}

const Uint8* Input::keyState() { return g_keys ? g_keys : Platform::keyState(); }

Sint16 Input::joystickAxis(SDL_Joystick* joystick, int axis) {
    return g_axisSource ? g_axisSource(joystick, axis) : SDL_JoystickGetAxis(joystick, axis);
}

void Input::setKeyState(const Uint8* keys) { g_keys = keys; }

void Input::setAxisSource(AxisSource source) { g_axisSource = source; }
