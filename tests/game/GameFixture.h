#ifndef VELMORAK_TESTS_GAMEFIXTURE_H
#define VELMORAK_TESTS_GAMEFIXTURE_H

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "camera/Camera.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/GlWindowFixture.h"
#include "game/Object.h"
#include "game/World.h"

// Reach into the protected state of the game classes without changing them:
// a member pointer taken through a derived class names the base's member.
struct ObjectAccess : Object {
    static SuperModel* Object::*mesh() { return &ObjectAccess::_mesh; }
    static std::map<int, unsigned int> Object::*animations() { return &ObjectAccess::_animations; }
    static Vector3 Object::*scale() { return &ObjectAccess::_initialScale; }
    static bool Object::*dynamic() { return &ObjectAccess::_dynamic; }
};
struct ActorAccess : Actor {
    static double Actor::*speedFactor() { return &ActorAccess::_speedFactor; }
    static SDL_Joystick* Actor::*joystick() { return &ActorAccess::_joystick; }
    static bool Actor::*ai() { return &ActorAccess::_ai; }
    static int Actor::*keyUp() { return &ActorAccess::_keyUp; }
};
struct ShipAccess : SpaceShip {
    static int SpaceShip::*direction() { return &ShipAccess::_currentDirection; }
    static int SpaceShip::*aggressiveness() { return &ShipAccess::_aggressiveness; }
    static double SpaceShip::*lastDistance() { return &ShipAccess::_lastDistance; }
    static double SpaceShip::*spin() { return &ShipAccess::_spinDegrees; }
    static bool SpaceShip::*beam() { return &ShipAccess::_drawBeam; }
    static Timer SpaceShip::*pauseTimer() { return &ShipAccess::_pauseTimer; }
    static Timer SpaceShip::*collisionTimer() { return &ShipAccess::_collisionTimer; }
};
// World cannot be derived from (its destructor is private), so its two
// fields are reached through explicit instantiation, which skips access checks.
template <typename Tag, typename Tag::type Member>
struct MemberOf {
    friend typename Tag::type member(Tag) { return Member; }
};
struct WorldCaptured {
    using type = bool World::*;
    friend type member(WorldCaptured);
};
struct WorldUpdateTimer {
    using type = Timer World::*;
    friend type member(WorldUpdateTimer);
};
template struct MemberOf<WorldCaptured, &World::_captured>;
template struct MemberOf<WorldUpdateTimer, &World::_updateTimer>;
struct WorldAccess {
    static bool World::*captured() { return member(WorldCaptured()); }
    static Timer World::*updateTimer() { return member(WorldUpdateTimer()); }
};

// The bone-0 scale of an object's model: tells which animation drives it.
float boneMark(Object* object);

// A game under test: the window (OpenGL + SDL_ttf), the asset folder, the
// driven clock standing at `time`, the key array, frame interval 0.
class GameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the camera's frame interval `seconds` long (two clock readings).
    void setFrame(double seconds);
};

#endif
