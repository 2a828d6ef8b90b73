#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "game/Actor.h"
#include "game/Animations.h"
#include "game/Duke.h"
#include "tests/game/GameFixture.h"
#include "app/Input.h"

namespace {

// An actor that records the direction its controls produced.
class RecordingActor : public Actor {
public:
    int last = -100;
    bool forward = false;  // also take the step

protected:
    void move(int direction) override {
        last = direction;
        if (forward) Actor::move(direction);
    }
};

PadState g_pad = {0, 0, SDL_HAT_CENTERED, 0};
PadState fakePad(SDL_Joystick*) { return g_pad; }
SDL_Joystick* const kFakeJoystick = reinterpret_cast<SDL_Joystick*>(0x10);

using ActorTest = GameFixture;

TEST_F(ActorTest, KeysPickTheDirectionWithUpOverDownAndLeftOverRight) {
    struct Case {
        bool up, down, left, right;
        int expected;
    };
    const Case cases[] = {
        {false, false, false, false, -1},
        {true, false, false, false, 0},
        {false, true, false, false, 1},
        {false, false, true, false, 2},
        {false, false, false, true, 3},
        {true, false, false, true, 4},
        {true, false, true, false, 5},
        {false, true, false, true, 6},
        {false, true, true, false, 7},
        {true, true, false, false, 0},
        {false, false, true, true, 2},
        {true, true, true, false, 5},
        {false, true, true, true, 7},
        {true, false, true, true, 5},
        {true, true, true, true, 5},
    };
    RecordingActor actor;
    for (const Case& c : cases) {
        gametest::setKey(SDLK_UP, c.up);
        gametest::setKey(SDLK_DOWN, c.down);
        gametest::setKey(SDLK_LEFT, c.left);
        gametest::setKey(SDLK_RIGHT, c.right);
        actor.update();
        EXPECT_EQ(actor.last, c.expected) << c.up << c.down << c.left << c.right;
    }
}

TEST_F(ActorTest, OwnKeysReplaceTheArrows) {
    RecordingActor actor;
    actor.setKeys(SDLK_w, SDLK_s, SDLK_a, SDLK_d);
    gametest::setKey(SDLK_UP, true);
    actor.update();
    EXPECT_EQ(actor.last, -1);
    gametest::setKey(SDLK_d, true);
    actor.update();
    EXPECT_EQ(actor.last, 3);

    // Codes outside SDL's key array read as keys that are up.
    actor.setKeys(-1, SDLK_LAST, 100000, SDLK_d);
    actor.update();
    EXPECT_EQ(actor.last, 3);
}

// The stick counts past SDL's usual dead zone of 8000 on each axis; the
// D-pad (hat 0) steers like the stick pushed all the way and wins over it
// on the axis it presses; any key wins over both.
TEST_F(ActorTest, JoystickCountsPastTheDeadZoneWithTheDpadOverItAndAnyKeyOverBoth) {
    Input::setPadSource(fakePad);
    struct Case {
        Sint16 x, y;
        Uint8 hat;
        int expected;
    };
    const Case cases[] = {
        {0, 0, SDL_HAT_CENTERED, -1},
        {1200, -900, SDL_HAT_CENTERED, -1},  // a pad at rest, a few hundredths off centre
        {8000, 0, SDL_HAT_CENTERED, -1},     // the edge of the dead zone is still centre
        {-8000, 8000, SDL_HAT_CENTERED, -1},
        {8001, 0, SDL_HAT_CENTERED, 3},
        {-8001, 0, SDL_HAT_CENTERED, 2},
        {0, -8001, SDL_HAT_CENTERED, 0},
        {0, 8001, SDL_HAT_CENTERED, 1},
        {20000, 8000, SDL_HAT_CENTERED, 3},  // a diagonal needs both axes out
        {8001, -8001, SDL_HAT_CENTERED, 4},
        {-32768, -32768, SDL_HAT_CENTERED, 5},
        {32767, 32767, SDL_HAT_CENTERED, 6},
        {-32768, 32767, SDL_HAT_CENTERED, 7},
        {0, 0, SDL_HAT_UP, 0},
        {0, 0, SDL_HAT_RIGHTDOWN, 6},
        {0, 0, SDL_HAT_LEFTUP, 5},
        {30000, 0, SDL_HAT_LEFT, 2},      // the D-pad wins on its axis
        {30000, 0, SDL_HAT_UP, 4},        // and leaves the other to the stick
        {1200, -900, SDL_HAT_DOWN, 1},
    };
    RecordingActor actor;
    actor.setJoystick(kFakeJoystick);
    for (const Case& c : cases) {
        g_pad = PadState{c.x, c.y, c.hat, 0};
        actor.update();
        EXPECT_EQ(actor.last, c.expected) << c.x << "," << c.y << " hat " << int(c.hat);
    }
    g_pad = PadState{30000, 30000, SDL_HAT_RIGHT, 0};  // right on the pad, left on the keys: the keys win
    gametest::setKey(SDLK_LEFT, true);
    actor.update();
    EXPECT_EQ(actor.last, 2);

    gametest::releaseAllKeys();
    actor.setJoystick(nullptr);  // no joystick: the pad is not read
    actor.update();
    EXPECT_EQ(actor.last, -1);
}

TEST_F(ActorTest, AiActorsSteerThemselvesAndIgnoreTheKeys) {
    RecordingActor actor;
    actor.setAI(true);
    gametest::setKey(SDLK_UP, true);
    actor.update();
    EXPECT_EQ(actor.last, -100);  // Actor::runAI does nothing
}

// One step in every direction from the centre: length, axes and heading.
TEST_F(ActorTest, StepsCoverTheSameDistanceInEveryDirectionAndTurnTheActor) {
    setFrame(0.02);
    const double step = 25.0 / 3.0 * 0.02;
    const double d = step * std::cos(M_PI / 4);
    struct Case {
        int code;
        double dx, dz, heading;
    };
    const Case cases[] = {
        {0, 0, -step, 180}, {1, 0, step, 0},  {2, -step, 0, 270}, {3, step, 0, 90},
        {4, d, -d, 135},    {5, -d, -d, 225}, {6, d, d, 45},      {7, -d, d, 315},
    };
    for (const Case& c : cases) {
        RecordingActor actor;
        actor.forward = true;
        actor.setInitialPosition(Vector3(1, 0, -1));
        actor.setTranslate(Vector3(0, 2.5, 0));  // a lifted actor keeps its height
        actor.setRotate(Vector3(7, 0, 9));
        gametest::releaseAllKeys();
        gametest::setKey(c.code == 0 || c.code == 4 || c.code == 5 ? SDLK_UP : 0, true);
        gametest::setKey(c.code == 1 || c.code == 6 || c.code == 7 ? SDLK_DOWN : 0, true);
        gametest::setKey(c.code == 2 || c.code == 5 || c.code == 7 ? SDLK_LEFT : 0, true);
        gametest::setKey(c.code == 3 || c.code == 4 || c.code == 6 ? SDLK_RIGHT : 0, true);
        gametest::setKey(0, false);
        actor.update();
        ASSERT_EQ(actor.last, c.code);
        Vector3 t = actor.getTranslate();
        EXPECT_NEAR(t.getX(), c.dx, 1e-12) << "code " << c.code;
        EXPECT_NEAR(t.getZ(), c.dz, 1e-12) << "code " << c.code;
        EXPECT_EQ(t.getY(), 2.5);
        EXPECT_NEAR(std::hypot(t.getX(), t.getZ()), step, 1e-12);
        Vector3 r = actor.getRotate();
        EXPECT_EQ(r.getY(), c.heading) << "code " << c.code;
        EXPECT_EQ(r.getX(), 7.0);
        EXPECT_EQ(r.getZ(), 9.0);
    }
}

TEST_F(ActorTest, NoDirectionNeitherMovesNorTurns) {
    setFrame(0.02);
    RecordingActor actor;
    actor.forward = true;
    actor.setTranslate(Vector3(0.5, 0, 0.5));
    actor.setRotate(Vector3(0, 45, 0));
    actor.update();
    EXPECT_EQ(actor.last, -1);
    EXPECT_EQ(actor.getTranslate().getX(), 0.5);
    EXPECT_EQ(actor.getTranslate().getZ(), 0.5);
    EXPECT_EQ(actor.getRotate().getY(), 45.0);
}

TEST_F(ActorTest, StepsEndingOnOrPastTheRimAreDroppedWholeButStillTurn) {
    setFrame(0.02);
    // The step as move() computes it (the frame time is read off the clock).
    const double step = 25.0 / 3.0 * Camera::getInstance()->getCurrentFPS();
    ASSERT_NEAR(step, 25.0 / 3.0 * 0.02, 1e-12);
    const double radius = World::getInstance()->getCollisionRadius();
    ASSERT_EQ(radius, 6.5);
    ASSERT_EQ((radius - step) + step, radius);  // the "exactly on the rim" case really is
    struct Case {
        double startX;  // on the X axis, stepping +X
        bool moves;
    };
    const Case cases[] = {
        {6.4 - step, true},    // ends at 6.4
        {6.4, false},          // would end past the rim
        {radius - step, false},  // would end exactly on it: the test is strict
    };
    for (const Case& c : cases) {
        RecordingActor actor;
        actor.forward = true;
        actor.setInitialPosition(Vector3(c.startX, 0, 0));
        gametest::setKey(SDLK_RIGHT, true);
        actor.update();
        EXPECT_EQ(actor.getTranslate().getX(), c.moves ? step : 0.0) << c.startX;
        EXPECT_EQ(actor.getRotate().getY(), 90.0) << c.startX;
    }
    // Outside the arena on the negative side too (distance, not x).
    RecordingActor actor;
    actor.forward = true;
    actor.setInitialPosition(Vector3(-6.45, 0, 0));
    gametest::releaseAllKeys();
    gametest::setKey(SDLK_LEFT, true);
    actor.update();
    EXPECT_EQ(actor.getTranslate().getX(), 0.0);
    EXPECT_EQ(actor.getRotate().getY(), 270.0);
}

TEST_F(ActorTest, PlayerStandsAtFirstAndWalksAtSpeedFactorOnePointThree) {
    Duke duke;
    EXPECT_EQ(boneMark(&duke), gametest::kStillMark);  // before any input
    EXPECT_EQ(duke.*ActorAccess::speedFactor(), 1.3);
    EXPECT_EQ(duke.getCollisionRadius(), 1.0);

    setFrame(0.02);
    gametest::setKey(SDLK_UP, true);
    duke.update();
    EXPECT_NEAR(duke.getTranslate().getZ(), -25.0 / 3.0 * 0.02 * 1.3, 1e-12);  // about 0.217
    EXPECT_NEAR(duke.getTranslate().getX(), 0.0, 1e-12);
    EXPECT_EQ(boneMark(&duke), gametest::kWalkMark);

    gametest::releaseAllKeys();
    duke.update();
    EXPECT_EQ(boneMark(&duke), gametest::kStillMark);

    duke.setAI(true);  // the player never steers itself
    gametest::setKey(SDLK_UP, true);
    const double z = duke.getTranslate().getZ();
    duke.update();
    EXPECT_EQ(duke.getTranslate().getZ(), z);
}

TEST_F(ActorTest, BeamUpRisesAndShrinksOnOneTimelineWhileCrying) {
    Duke duke;
    duke.setTranslate(Vector3(0.5, 0, -0.25));
    gametest::setTime(10000);
    duke.beamUp();
    EXPECT_EQ(boneMark(&duke), gametest::kCryMark);
    EXPECT_EQ(duke.getTranslate().getY(), 0.0);
    Vector3 s = duke.*ObjectAccess::scale();
    EXPECT_EQ(s.getX(), 1.0);
    EXPECT_EQ(s.getZ(), 1.0);

    struct Case {
        std::uint32_t ms;  // since the first call
        double y, scale;
    };
    const Case cases[] = {
        {1500, 1.5 * 0.333333 * 4.0, 1 - 1.5 * 0.333333},  // about 2.0 up, drawn at 0.75 of the model
        {3000, 3.0 * 0.333333 * 4.0, 1 - 3.0 * 0.333333},  // not restarted by later calls
    };
    for (const Case& c : cases) {
        gametest::setTime(10000 + c.ms);
        duke.changeAction(ANIMATION_DANCE);
        duke.beamUp();  // the crying only starts with the first call
        EXPECT_EQ(boneMark(&duke), gametest::kDanceMark);
        EXPECT_NEAR(duke.getTranslate().getY(), c.y, 1e-9);
        EXPECT_EQ(duke.getTranslate().getX(), 0.5);
        EXPECT_EQ(duke.getTranslate().getZ(), -0.25);
        s = duke.*ObjectAccess::scale();
        EXPECT_NEAR(s.getX(), c.scale, 1e-9);
        EXPECT_NEAR(s.getY(), c.scale, 1e-9);
    }
}

}  // namespace
