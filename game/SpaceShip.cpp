#include "game/SpaceShip.h"

#include <cmath>

#include "app/Platform.h"
#include "camera/Camera.h"
#include "app/Input.h"
#include "render/SuperModel.h"
#include "render/Texture.h"
#include "render/TexturedQuads.h"
#include "game/World.h"

namespace {

const double kRadiansToDegrees = 57.29577951308232;
const double kOctantHalfWidth = 22.5;  // degrees

// The crash sinks the ship below its flying height by
// t × kCrashSinkScale × kCrashSinkThird × kCrashSinkDepth, multiplied in
// that order: about 2.65 units a second, 3.97 in all.
const double kCrashSinkScale = 1.5;
const double kCrashSinkThird = 0.33333;  // five threes (the beam-up's third has six)
const double kCrashSinkDepth = -5.3;

// A ship's roll about one axis during the crash: a triangle wave between
// −15 and +15 degrees (period 0.6 s at 100 degrees per second), in whole
// degrees after its first period.
double crashRoll(double value) {
    double x = value;
    if (x > 60) x = static_cast<int>(x) % 60;
    if (x > 15) x = 15 - (x - 15);
    if (x < -15) x = -15 - x - 15;
    return x;
}

double horizontalDistance(Vector3 a, Vector3 b) {
    const double dx = a.getX() - b.getX();
    const double dz = a.getZ() - b.getZ();
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

SpaceShip::SpaceShip() {
    // A new ship is frozen for 1.0 s and cannot be paused for 1.1 s; its
    // first 1.4 s count as a collision recoil.
    _pauseTimer.reset();
    _invincibleTimer.reset();
    _collisionTimer.reset();
    loadMesh("mesh/SpaceShip.rvm");
    _collisionRadius = 1.0;
    _drawBeam = false;
    _beamTexture = Texture::getInstance()->createTexture("images/Beam.tga");
    _lastDistance = 10.0;
    _speedFactor = 0.6;
    _aggressiveness = 1;
    _spinDegrees = 0;
    _beamTextureTranslate = 0;
    _startedCrash = false;
    _currentDirection = -1;
}

SpaceShip::~SpaceShip() {}

void SpaceShip::update() {
    if (_pauseTimer.update() > kPauseSeconds) {
        _drawBeam = false;
        if (_ai) runAI();
        else handleInput();
    }
    _spinDegrees += 100.0 * Camera::getInstance()->getCurrentFPS();
    if (_spinDegrees > 360) _spinDegrees = 0;
}

void SpaceShip::pause() {
    if (_invincibleTimer.update() > kPauseGuardSeconds) {
        _pauseTimer.reset();
        _invincibleTimer.reset();
    }
}

void SpaceShip::shipCollision() {
    if (_collisionTimer.update() > kCollisionGuardSeconds) _collisionTimer.reset();
}

void SpaceShip::setAggressiveness(int i) {
    _aggressiveness = i;
    if (i == 1) _speedFactor = 0.8;
    else if (i == 2) _speedFactor = 0.4;
    else _speedFactor = 0.6;
}

void SpaceShip::handleInput() {
    Actor::handleInput();
    if (Input::keyState()[SDLK_SPACE]) fireBeam();
}

void SpaceShip::fireBeam() {
    pause();
    Vector3 me = getAllTranslate();
    Vector3 player = World::getInstance()->getPlayer1()->getAllTranslate();
    if (std::fabs(me.getX() - player.getX()) < kCaptureReach &&
        std::fabs(me.getZ() - player.getZ()) < kCaptureReach) {
        World::getInstance()->setCaptured(true);
    }
    _drawBeam = true;
}

int SpaceShip::octantDirection(double angle) {
    const double h = kOctantHalfWidth;
    if (angle >= -h && angle <= h) return 3;
    if (angle >= h && angle <= 3 * h) return 6;
    if (angle >= 3 * h && angle <= 5 * h) return 1;
    if (angle >= 5 * h && angle <= 7 * h) return 7;
    if (angle >= 7 * h || angle <= -7 * h) return 2;
    if (angle >= -7 * h && angle <= -5 * h) return 5;
    if (angle >= -5 * h && angle <= -3 * h) return 0;
    return 4;
}

int SpaceShip::quadrantDirection(double angle) {
    if (angle >= -45 && angle <= 45) return 3;
    if (angle >= 45 && angle <= 135) return 1;
    if (angle >= 135 || angle <= -135) return 2;
    return 0;
}

int SpaceShip::avoidanceDirection(int nearby) {
    static const int kAvoid[8] = {4, 6, 5, 4, 3, 0, 1, 2};
    if (nearby < 0 || nearby > 7) return -1;
    return kAvoid[nearby];
}

void SpaceShip::runAI() {
    World* world = World::getInstance();
    // The other two ships, in roster order; a ship that is not on the
    // roster sees ships 1 and 2.
    SpaceShip* others[2] = {nullptr, nullptr};
    int found = 0;
    for (SpaceShip* ship : world->getShips()) {
        if (ship != this && found < 2) others[found++] = ship;
    }

    Vector3 playerPosition = world->getPlayer1()->getAllTranslate();
    Vector3 myPosition = getAllTranslate();
    const double dx = playerPosition.getX() - myPosition.getX();
    const double dz = playerPosition.getZ() - myPosition.getZ();
    const double currentDistance = std::sqrt(dx * dx + dz * dz);

    if (std::fabs(dx) < kDeadCentre && std::fabs(dz) < kDeadCentre) {
        // Dead centre: fire without moving.
        fireBeam();
        _lastDistance = currentDistance;
        return;
    }
    // Just past the point of closest approach: fire, and keep moving.
    if (std::fabs(dx) < kOvershootReach && std::fabs(dz) < kOvershootReach &&
        currentDistance > _lastDistance && std::fabs(_lastDistance - currentDistance) < kOvershootReach) {
        fireBeam();
    }

    const double angle = std::atan2(dz, dx) * kRadiansToDegrees;
    switch (_aggressiveness) {
    case 1: {
        _currentDirection = octantDirection(angle);
        int nearby = -1;
        bool seen = false;
        for (SpaceShip* other : others) {
            if (horizontalDistance(other->getAllTranslate(), myPosition) < kAvoidanceRange) {
                nearby = other->getCurrentDirection();  // the later ship decides
                seen = true;
            }
        }
        if (seen) {
            const int avoid = avoidanceDirection(nearby);
            if (avoid >= 0) _currentDirection = avoid;
        }
        move(_currentDirection);
        break;
    }
    case 2:
        _currentDirection = quadrantDirection(angle);
        if (_collisionTimer.update() < kRecoilSeconds) {
            static const int kOpposite[4] = {1, 0, 3, 2};  // for 0 (−Z), 1 (+Z), 2 (−X), 3 (+X)
            move(kOpposite[_currentDirection]);
        } else {
            move(_currentDirection);
        }
        break;
    case 3:
        move(octantDirection(angle));
        break;
    default:
        break;  // no known chase mode: stand still
    }
    _lastDistance = currentDistance;
}

void SpaceShip::crash() {
    if (!_startedCrash) {
        _crashTimer.reset();
        _startedCrash = true;
    }
    const double t = _crashTimer.update();
    if (t < kCrashSeconds) {
        const double x = crashRoll(100.0 * t);
        const double z = crashRoll(50.0 * t);
        Vector3 rotation = getRotate();
        rotation.setX(x);
        rotation.setZ(z);
        setRotate(rotation);
        Vector3 translate = getTranslate();
        translate.setY(t * kCrashSinkScale * kCrashSinkThird * kCrashSinkDepth);
        setTranslate(translate);
    }
}

void SpaceShip::draw() {
    const float wx = static_cast<float>(_initialTranslate.getX() + _currentTranslate.getX());
    const float wy = static_cast<float>(_initialTranslate.getY() + _currentTranslate.getY());
    const float wz = static_cast<float>(_initialTranslate.getZ() + _currentTranslate.getZ());
    glPushMatrix();
    glTranslatef(wx, wy, wz);
    glRotatef(static_cast<float>(_currentRotate.getX()), 1, 0, 0);
    glRotatef(static_cast<float>(_spinDegrees), 0, 1, 0);
    glRotatef(static_cast<float>(_currentRotate.getZ()), 0, 0, 1);
    glScalef(static_cast<float>(_initialScale.getX()), static_cast<float>(_initialScale.getY()),
             static_cast<float>(_initialScale.getZ()));
    if (_mesh) _mesh->draw();
    glPopMatrix();

    if (!_drawBeam) return;
    Platform::colour(0, 1, 0);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(0, static_cast<float>(_beamTextureTranslate), 0);
    glBindTexture(GL_TEXTURE_2D, _beamTexture);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(wx, 0, wz);  // the beam stands on the ground under the ship
    glDisable(GL_CULL_FACE);
    // Three sides of a frustum, each with the whole image from bottom to top.
    static const TexturedQuads kSides({
        {0, 0, 1, -0.5f, 1}, {1, 0, 1, -0.5f, -1}, {1, 1, 0.5f, 4, -0.5f}, {0, 1, 0.5f, 4, 0.5f},        // +X
        {0, 0, -1, -0.5f, -1}, {1, 0, -1, -0.5f, 1}, {1, 1, -0.5f, 4, 0.5f}, {0, 1, -0.5f, 4, -0.5f},    // −X
        {0, 0, -1, -0.5f, 1}, {1, 0, 1, -0.5f, 1}, {1, 1, 0.5f, 4, 0.5f}, {0, 1, -0.5f, 4, 0.5f},        // +Z
    });
    kSides.draw();
    glEnable(GL_CULL_FACE);
    glPopMatrix();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    _beamTextureTranslate -= Camera::getInstance()->getCurrentFPS();
    Platform::colour(1, 1, 1);
}
