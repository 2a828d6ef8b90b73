#include "game/Actor.h"

#include <cmath>

#include "game/Animations.h"
#include "camera/Camera.h"
#include "app/Gamepad.h"
#include "app/Input.h"
#include "game/World.h"

namespace {

const double kPi = 3.14159265358979323846;

// Per direction code 0..7: the angle of the step (radians; the step is
// (cos, −sin) on X and Z) and the heading the model turns to (degrees).
struct Heading {
    double angle;
    double degrees;
};
const Heading kHeadings[8] = {
    {kPi / 2.0, 180.0},        // 0: −Z
    {3.0 * kPi / 2.0, 0.0},    // 1: +Z
    {kPi, 270.0},              // 2: −X
    {0.0, 90.0},               // 3: +X
    {kPi / 4.0, 135.0},        // 4: +X −Z
    {3.0 * kPi / 4.0, 225.0},  // 5: −X −Z
    {7.0 * kPi / 4.0, 45.0},   // 6: +X +Z
    {5.0 * kPi / 4.0, 315.0},  // 7: −X +Z
};

}  // namespace

Actor::Actor()
    : _keyUp(SDLK_UP),
      _keyDown(SDLK_DOWN),
      _keyLeft(SDLK_LEFT),
      _keyRight(SDLK_RIGHT),
      _joystick(nullptr),
      _ai(false),
      _speedFactor(1.0) {
    _collisionRadius = 1.0;
}

Actor::~Actor() {}

void Actor::update() {
    if (_ai) runAI();
    else handleInput();
}

void Actor::handleInput() {
    const Uint8* keyState = Input::keyState();
    int direction = -1;

    if (_joystick) {
        int x = 0, y = 0;
        Gamepad::steering(Input::padState(_joystick), Gamepad::layout(), &x, &y);
        if (x > 0) direction = y < 0 ? 4 : (y == 0 ? 3 : 6);
        else if (x == 0) direction = y < 0 ? 0 : (y == 0 ? -1 : 1);
        else direction = y < 0 ? 5 : (y == 0 ? 2 : 7);
    }

    // A key code outside SDL's key array counts as a key that is up.
    auto held = [keyState](int key) { return key >= 0 && key < SDLK_LAST && keyState[key] != 0; };
    const bool up = held(_keyUp), down = held(_keyDown);
    const bool left = held(_keyLeft), right = held(_keyRight);
    // Any key overrides the joystick; up beats down, left beats right.
    if (up && left) direction = 5;
    else if (up && right) direction = 4;
    else if (up) direction = 0;
    else if (down && left) direction = 7;
    else if (down && right) direction = 6;
    else if (down) direction = 1;
    else if (left) direction = 2;
    else if (right) direction = 3;

    move(direction);
}

void Actor::setKeys(int up, int down, int left, int right) {
    _keyUp = up;
    _keyDown = down;
    _keyLeft = left;
    _keyRight = right;
}

void Actor::setJoystick(SDL_Joystick* i) { _joystick = i; }

void Actor::setAI(bool t) { _ai = t; }

void Actor::move(int direction) {
    Camera* camera = Camera::getInstance();
    const double step = (camera->getSpeed() / 3.0) * camera->getCurrentFPS() * _speedFactor;
    Vector3 rotation = getRotate();
    if (direction < 0 || direction > 7) {
        changeAction(ANIMATION_STILL);
        return;
    }
    const Heading& heading = kHeadings[direction];
    rotation.setY(heading.degrees);
    changeAction(ANIMATION_WALK);

    Vector3 candidate = getTranslate();
    candidate.setX(candidate.getX() + std::cos(heading.angle) * step);
    candidate.setZ(candidate.getZ() - std::sin(heading.angle) * step);
    Vector3 p = candidate + getInitialPosition();
    const double d = std::sqrt(p.getX() * p.getX() + p.getZ() * p.getZ());
    const double r = World::getInstance()->getCollisionRadius();
    // Strictly inside the arena, or not at all: no sliding along the rim.
    if (-r < d && d < r) setTranslate(candidate);
    setRotate(rotation);
}

void Actor::runAI() {}
