#include "app/Gamepad.h"

#include <initializer_list>

#include "app/Platform.h"

namespace {

// −1, 0 or +1: the side of the dead zone an axis reading is on.
int axisSign(int value) {
    if (value > Gamepad::kDeadZone) return 1;
    if (value < -Gamepad::kDeadZone) return -1;
    return 0;
}

bool held(const PadState& state, int button) {
    return button >= 0 && button < 32 && (state.buttons & (Uint32{1} << button)) != 0;
}

SDL_Joystick* g_first = nullptr;

}  // namespace

const Gamepad::Layout Gamepad::kNative = {0, 1, 6, 7, -1, -1, -1, -1};
const Gamepad::Layout Gamepad::kBrowser = {0, 1, 8, 9, 12, 13, 14, 15};

const Gamepad::Layout& Gamepad::layout() { return Platform::inBrowser() ? kBrowser : kNative; }

void Gamepad::steering(const PadState& state, const Layout& layout, int* x, int* y) {
    *x = axisSign(state.x);
    *y = axisSign(state.y);
    const bool up = (state.hat & SDL_HAT_UP) || held(state, layout.up);
    const bool down = (state.hat & SDL_HAT_DOWN) || held(state, layout.down);
    const bool left = (state.hat & SDL_HAT_LEFT) || held(state, layout.left);
    const bool right = (state.hat & SDL_HAT_RIGHT) || held(state, layout.right);
    // Each D-pad axis replaces the stick's where it is pressed one way.
    if (up != down) *y = up ? -1 : 1;
    if (left != right) *x = left ? -1 : 1;
}

SDLKey Gamepad::keyFor(const SDL_Event& event, const Layout& layout) {
    if (event.type == SDL_JOYBUTTONDOWN) {
        const int b = event.jbutton.button;
        if (b == layout.a || b == layout.start) return SDLK_RETURN;
        if (b == layout.b || b == layout.back) return SDLK_ESCAPE;
        if (b == layout.up) return SDLK_UP;
        if (b == layout.down) return SDLK_DOWN;
        return SDLK_UNKNOWN;
    }
    if (event.type == SDL_JOYHATMOTION && event.jhat.hat == 0) {
        if (event.jhat.value & SDL_HAT_UP) return SDLK_UP;
        if (event.jhat.value & SDL_HAT_DOWN) return SDLK_DOWN;
    }
    return SDLK_UNKNOWN;
}

SDL_Joystick* Gamepad::first() {
    if (g_first || SDL_NumJoysticks() <= 0) return g_first;
    g_first = SDL_JoystickOpen(0);
    if (!g_first) return nullptr;
    SDL_JoystickEventState(SDL_ENABLE);
    // A browser shows a pad to the page only from its first press on, and
    // SDL takes the state it opens the pad in for the pad at rest: a
    // confirming button held at that moment is queued as the press it is.
    const Layout& l = layout();
    for (int button : {l.a, l.start}) {
        if (SDL_JoystickGetButton(g_first, button)) {
            SDL_Event press = {};
            press.type = SDL_JOYBUTTONDOWN;
            press.jbutton.type = SDL_JOYBUTTONDOWN;
            press.jbutton.button = static_cast<Uint8>(button);
            press.jbutton.state = SDL_PRESSED;
            SDL_PushEvent(&press);
            break;
        }
    }
    return g_first;
}
