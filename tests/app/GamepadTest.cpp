// The gamepad's meaning, as pure functions of what SDL reports: the
// steering of a reading and the key of an event, in both button layouts.
#include <string>

#include <gtest/gtest.h>

#include "app/Gamepad.h"

namespace {

// These references bind to Gamepad's own layout objects, so the pointers the tables below take
// with & are the addresses of those objects and not of copies.
const Gamepad::Layout& kNative = Gamepad::kNative;
const Gamepad::Layout& kBrowser = Gamepad::kBrowser;

// The shift is done on a Uint32, not an int, so button 31 is still well defined; button must stay
// within 0 to 31. For example, bit(12) | bit(15) is 0x9000.
Uint32 bit(int button) { return Uint32{1} << button; }

TEST(GamepadTest, TheStickCountsPastTheDeadZoneAndTheDpadWinsOnItsAxis) {
    // A row gives a stick, hat and button reading, and the direction expected on each axis: -1, 0
    // or 1. Positive y is down, so "hat up" expects -1 and "hat down" in a combined row expects 1.
    struct Case {
        const char* name;
        const Gamepad::Layout* layout;
        PadState state;
        int x, y;
    };
    // The dead zone includes its edge: 8000 and -8000 give 0, while 8001 and -8001 give 1 and -1.
    // The D-pad overrides the stick axis by axis, so hat left over a stick at 30000, 30000 gives x
    // = -1 but leaves y = 1.
    const Case cases[] = {
        {"at rest", &kNative, {0, 0, SDL_HAT_CENTERED, 0}, 0, 0},
        {"resting off centre", &kNative, {-1500, 2600, SDL_HAT_CENTERED, 0}, 0, 0},
        {"the dead zone's edge", &kNative, {8000, -8000, SDL_HAT_CENTERED, 0}, 0, 0},
        {"just past it", &kNative, {8001, -8001, SDL_HAT_CENTERED, 0}, 1, -1},
        {"all the way", &kNative, {-32768, 32767, SDL_HAT_CENTERED, 0}, -1, 1},
        {"hat up", &kNative, {0, 0, SDL_HAT_UP, 0}, 0, -1},
        {"hat right and down", &kNative, {0, 0, SDL_HAT_RIGHTDOWN, 0}, 1, 1},
        {"hat left over the stick right", &kNative, {30000, 30000, SDL_HAT_LEFT, 0}, -1, 1},
        // Natively buttons 12 to 15 are not the D-pad: they do not steer.
        {"native buttons 12-15", &kNative, {0, 0, SDL_HAT_CENTERED, bit(12) | bit(15)}, 0, 0},
        {"browser up", &kBrowser, {0, 0, SDL_HAT_CENTERED, bit(12)}, 0, -1},
        {"browser down", &kBrowser, {0, 0, SDL_HAT_CENTERED, bit(13)}, 0, 1},
        {"browser left", &kBrowser, {0, 0, SDL_HAT_CENTERED, bit(14)}, -1, 0},
        {"browser right over the stick left", &kBrowser, {-30000, 0, SDL_HAT_CENTERED, bit(15)}, 1, 0},
        {"browser up and left", &kBrowser, {0, 0, SDL_HAT_CENTERED, bit(12) | bit(14)}, -1, -1},
        // Both ways at once on one axis leave that axis to the stick.
        {"browser up and down", &kBrowser, {0, 20000, SDL_HAT_CENTERED, bit(12) | bit(13)}, 0, 1},
        {"other buttons", &kBrowser, {0, 0, SDL_HAT_CENTERED, bit(0) | bit(1) | bit(9)}, 0, 0},
    };
    for (const Case& c : cases) {
        // No row expects 7, so if steering left an output unwritten the check would fail, even in
        // the rows that expect 0.
        int x = 7, y = 7;
        Gamepad::steering(c.state, *c.layout, &x, &y);
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
    }
}

// SDL_Event is a union whose type member overlaps the type of each event struct, so both
// assignments write the same field. The rest starts as zero, which leaves the device index at 0.
SDL_Event buttonEvent(Uint8 type, int button) {
    SDL_Event e = {};
    e.type = type;
    e.jbutton.type = type;
    e.jbutton.button = static_cast<Uint8>(button);
    e.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// The value is a mask of directions, so SDL_HAT_LEFTUP carries both the up and the left bit; the
// hat index tells the first hat from a second one.
SDL_Event hatEvent(int hat, Uint8 value) {
    SDL_Event e = {};
    e.type = SDL_JOYHATMOTION;
    e.jhat.type = SDL_JOYHATMOTION;
    e.jhat.hat = static_cast<Uint8>(hat);
    e.jhat.value = value;
    return e;
}

TEST(GamepadTest, ButtonsAndTheDpadStandForReturnEscapeUpAndDown) {
    struct Case {
        const char* name;
        const Gamepad::Layout* layout;
        SDL_Event event;
        SDLKey key;
    };
    // A stick pushed fully to one side must still give SDLK_UNKNOWN: keyFor turns buttons and hats
    // into keys, and stick motion into none.
    SDL_Event axis = {};
    axis.type = SDL_JOYAXISMOTION;
    axis.jaxis.value = 32767;
    // This event already carries SDLK_RETURN, the key that button 0 stands for. Expecting
    // SDLK_UNKNOWN shows that keyFor goes by the event type and does not pass a keyboard key
    // through.
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    // The same button number can differ between layouts: 6 is Escape natively and nothing in the
    // browser, 9 is nothing natively and Return in the browser, and 12 is Up only in the browser.
    const Case cases[] = {
        {"native A", &kNative, buttonEvent(SDL_JOYBUTTONDOWN, 0), SDLK_RETURN},
        {"native Start", &kNative, buttonEvent(SDL_JOYBUTTONDOWN, 7), SDLK_RETURN},
        {"native B", &kNative, buttonEvent(SDL_JOYBUTTONDOWN, 1), SDLK_ESCAPE},
        {"native Back", &kNative, buttonEvent(SDL_JOYBUTTONDOWN, 6), SDLK_ESCAPE},
        {"native X", &kNative, buttonEvent(SDL_JOYBUTTONDOWN, 2), SDLK_UNKNOWN},
        {"native 9", &kNative, buttonEvent(SDL_JOYBUTTONDOWN, 9), SDLK_UNKNOWN},
        {"native 12", &kNative, buttonEvent(SDL_JOYBUTTONDOWN, 12), SDLK_UNKNOWN},
        {"A released", &kNative, buttonEvent(SDL_JOYBUTTONUP, 0), SDLK_UNKNOWN},
        {"hat up", &kNative, hatEvent(0, SDL_HAT_UP), SDLK_UP},
        {"hat down", &kNative, hatEvent(0, SDL_HAT_DOWN), SDLK_DOWN},
        {"hat up and left", &kNative, hatEvent(0, SDL_HAT_LEFTUP), SDLK_UP},
        {"hat left", &kNative, hatEvent(0, SDL_HAT_LEFT), SDLK_UNKNOWN},
        {"hat back to centre", &kNative, hatEvent(0, SDL_HAT_CENTERED), SDLK_UNKNOWN},
        {"a second hat", &kNative, hatEvent(1, SDL_HAT_UP), SDLK_UNKNOWN},
        {"browser A", &kBrowser, buttonEvent(SDL_JOYBUTTONDOWN, 0), SDLK_RETURN},
        {"browser Start", &kBrowser, buttonEvent(SDL_JOYBUTTONDOWN, 9), SDLK_RETURN},
        {"browser B", &kBrowser, buttonEvent(SDL_JOYBUTTONDOWN, 1), SDLK_ESCAPE},
        {"browser Back", &kBrowser, buttonEvent(SDL_JOYBUTTONDOWN, 8), SDLK_ESCAPE},
        {"browser left trigger", &kBrowser, buttonEvent(SDL_JOYBUTTONDOWN, 6), SDLK_UNKNOWN},
        {"browser right trigger", &kBrowser, buttonEvent(SDL_JOYBUTTONDOWN, 7), SDLK_UNKNOWN},
        {"browser up", &kBrowser, buttonEvent(SDL_JOYBUTTONDOWN, 12), SDLK_UP},
        {"browser down", &kBrowser, buttonEvent(SDL_JOYBUTTONDOWN, 13), SDLK_DOWN},
        {"browser left", &kBrowser, buttonEvent(SDL_JOYBUTTONDOWN, 14), SDLK_UNKNOWN},
        {"stick motion", &kBrowser, axis, SDLK_UNKNOWN},
        {"a key is not a pad event", &kNative, key, SDLK_UNKNOWN},
    };
    for (const Case& c : cases) EXPECT_EQ(Gamepad::keyFor(c.event, *c.layout), c.key) << c.name;
}

}  // namespace
