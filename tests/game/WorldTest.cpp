/*
 * Checks the rules of a match by running World frame by frame on a clock that the tests set
 * themselves. SetUp resets the one shared World and notes the time, and updateAt then moves the
 * clock to a given age of the match and runs one update. Its result tells how the match stands: -1
 * while it goes on, 1 for a win, 2 for a catch. State that World does not expose is read through
 * member pointers from the Access helpers. Since reset replaces the actors, pointers to them must
 * be fetched again afterwards.
 */
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "game/Duke.h"
#include "tests/game/GameFixture.h"
#include "game/SpaceShip.h"
#include "game/World.h"

namespace {

class WorldTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        world = World::getInstance();
        // The clock stands still between setTime calls, so the time read here is also the time of
        // the reset below.
        start = gametest::time();
        world->reset();
    }
    // Takes the age of the match, not a step from the last call, so successive calls within a test
    // pass rising values. A test that resets again has to set start anew.
    int updateAt(std::uint32_t msSinceReset) {
        gametest::setTime(start + msSinceReset);
        return world->update();
    }
    // A ship's place is its initial position plus its translation. Zeroing the translation puts it
    // exactly at x, y, z.
    void placeShip(SpaceShip* ship, double x, double y, double z) {
        ship->setInitialPosition(Vector3(x, y, z));
        ship->setTranslate(Vector3());
    }
    // Seconds since the ship's pause timer last restarted: 0.0 means it restarted at the current
    // clock time.
    double sincePause(SpaceShip* ship) { return (ship->*ShipAccess::pauseTimer()).update(); }
    double sinceCollision(SpaceShip* ship) { return (ship->*ShipAccess::collisionTimer()).update(); }

    World* world = nullptr;
    std::uint32_t start = 0;
};

TEST_F(WorldTest, OneWorldWithTheArenaRadius) {
    EXPECT_EQ(World::getInstance(), world);
    EXPECT_EQ(world->getCollisionRadius(), 6.5);
    EXPECT_EQ(world->getName(), "World");
}

TEST_F(WorldTest, ThirtySecondsStillPlaysAndTheNextMillisecondIsAWin) {
    CoutCapture out;
    EXPECT_EQ(updateAt(0), -1);
    EXPECT_EQ(updateAt(29999), -1);
    EXPECT_EQ(updateAt(30000), -1);  // the limit is strict
    EXPECT_EQ(updateAt(30001), 1);
    EXPECT_EQ(out.text(), "");
}

// The time limit is tested before the catch: at 30001 ms the result is 1 although the catch flag
// is set, and no time is printed.
TEST_F(WorldTest, ACatchPastTheLimitCountsAsAWin) {
    CoutCapture out;
    world->setCaptured(true);
    EXPECT_EQ(updateAt(30001), 1);
    EXPECT_EQ(out.text(), "");
}

TEST_F(WorldTest, ACatchEndsTheMatchWithTheTimeOfThatFrame) {
    struct Case {
        std::uint32_t ms;
        const char* line;
    };
    // The printed time is the age in seconds without trailing zeros, so 7000 ms gives 7. At 30000
    // ms a catch still counts, as the limit is not yet passed.
    const Case cases[] = {
        {12500, "you lasted: 12.5 seconds\n"},
        {7000, "you lasted: 7 seconds\n"},
        {29999, "you lasted: 29.999 seconds\n"},
        {30000, "you lasted: 30 seconds\n"},
        {0, "you lasted: 0 seconds\n"},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh match, and start must follow, because the case before moved the
        // clock on by its own ms.
        world->reset();
        start = gametest::time();
        world->setCaptured(true);
        CoutCapture out;
        EXPECT_EQ(updateAt(c.ms), 2) << c.ms;
        EXPECT_EQ(out.text(), c.line);
    }
}

TEST_F(WorldTest, ResetGivesNewActorsAtTheirStartsAndClearsTheCatch) {
    const long oldPlayer = world->getPlayer1()->getID();
    std::set<long> oldIds = {oldPlayer, world->getShip1()->getID(), world->getShip2()->getID(),
                             world->getShip3()->getID()};
    const std::size_t registered = Object::getAllObjects().size();
    world->getPlayer1()->setTranslate(Vector3(1, 2, 3));
    world->setCaptured(true);

    world->reset();
    EXPECT_FALSE(world->*WorldAccess::captured());
    EXPECT_EQ(Object::getAllObjects().size(), registered);  // the old four left the registry
    for (Object* o : Object::getAllObjects()) EXPECT_EQ(oldIds.count(o->getID()), 0u);
    // The set is sorted, so rbegin is the largest old ID. The new player's ID lies beyond it,
    // which shows that IDs are not handed out again.
    EXPECT_GT(world->getPlayer1()->getID(), *oldIds.rbegin());

    struct Expect {
        Actor* actor;
        double x, y, z, speed;
        bool ai;
    };
    const Expect expects[] = {
        {world->getPlayer1(), -1, 0, 3, 1.3, false},
        {world->getShip1(), -4, 4, 0, 0.8, true},
        {world->getShip2(), 4, 4, 0, 0.4, true},
        {world->getShip3(), 0, 4, 4, 0.6, true},
    };
    for (const Expect& e : expects) {
        // getAllTranslate includes the start position, while getTranslate holds just the movement
        // since then, which is 0 after a reset.
        Vector3 p = e.actor->getAllTranslate();
        EXPECT_EQ(p.getX(), e.x);
        EXPECT_EQ(p.getY(), e.y);
        EXPECT_EQ(p.getZ(), e.z);
        EXPECT_EQ(e.actor->getTranslate().getX(), 0.0);
        EXPECT_EQ(e.actor->*ActorAccess::speedFactor(), e.speed);
        EXPECT_EQ(e.actor->*ActorAccess::ai(), e.ai);
    }
    EXPECT_NE(dynamic_cast<Duke*>(world->getPlayer1()), nullptr);
    EXPECT_EQ(world->getShip1()->*ShipAccess::aggressiveness(), 1);
    EXPECT_EQ(world->getShip2()->*ShipAccess::aggressiveness(), 2);
    EXPECT_EQ(world->getShip3()->*ShipAccess::aggressiveness(), 3);
    EXPECT_EQ(world->getShip1()->*ActorAccess::keyUp(), SDLK_w);
    EXPECT_EQ(world->getShip2()->*ActorAccess::keyUp(), SDLK_i);
    EXPECT_EQ(world->getShip3()->*ActorAccess::keyUp(), SDLK_6);
    EXPECT_EQ(world->getPlayer1()->*ActorAccess::keyUp(), SDLK_UP);
    EXPECT_EQ(world->getPlayer1()->*ActorAccess::joystick(), nullptr);  // none connected
}

// The world's own timer shows when the counter was fed, as feeding restarts it. After the feed at
// 1001 ms, 2001 ms is exactly one second later and not enough; 2500 ms is 1.499 seconds later and
// feeds again.
TEST_F(WorldTest, TheCounterIsFedOnlyAfterMoreThanASecond) {
    Timer World::*watch = WorldAccess::updateTimer();
    updateAt(1000);
    EXPECT_DOUBLE_EQ((world->*watch).update(), 1.0);  // not yet
    updateAt(1001);
    EXPECT_EQ((world->*watch).update(), 0.0);  // fed and restarted
    updateAt(2001);
    EXPECT_DOUBLE_EQ((world->*watch).update(), 1.0);
    updateAt(2500);
    EXPECT_EQ((world->*watch).update(), 0.0);
}

// Ships closer than 1.5 on both axes (a square; heights ignored) are paused
// and told of the collision.
TEST_F(WorldTest, ShipsWithinTheCollisionSquareArePausedAndTold) {
    struct Case {
        double dx, dz, otherHeight;
        bool collide;
    };
    // Offsets of 1.49 on both axes put the ships about 2.1 apart and still collide, which a circle
    // of radius 1.5 would not give. Exactly 1.5 on one axis is already free.
    const Case cases[] = {
        {1.4, 0.2, 4, true},   {-1.4, -0.2, 4, true}, {0.2, 1.4, 4, true},  {1.49, 1.49, 4, true},
        {1.5, 0.0, 4, false},  {0.0, 1.5, 4, false},  {1.6, 0.2, 4, false}, {0.0, 0.0, -20, true},
    };
    for (const Case& c : cases) {
        world->reset();
        start = gametest::time();
        placeShip(world->getShip1(), -2, 4, -2);
        placeShip(world->getShip2(), -2 + c.dx, c.otherHeight, -2 + c.dz);
        placeShip(world->getShip3(), 3, 4, 3);
        // Two seconds into the match, a timer that this frame did not restart reads above zero, so
        // 0.0 marks a ship that responded.
        EXPECT_EQ(updateAt(2000), -1);
        const std::string label = std::to_string(c.dx) + "," + std::to_string(c.dz);
        for (SpaceShip* ship : {world->getShip1(), world->getShip2()}) {
            EXPECT_EQ(sincePause(ship) == 0.0, c.collide) << label;
            EXPECT_EQ(sinceCollision(ship) == 0.0, c.collide) << label;
        }
        EXPECT_NE(sincePause(world->getShip3()), 0.0) << label;
        EXPECT_NE(sinceCollision(world->getShip3()), 0.0) << label;
    }
}

// Each pair is within 1.5 on both axes, the widest gap being 1, so a ship already paused by one
// pair must still count in the next.
TEST_F(WorldTest, ThreeShipsTogetherAllRespondInOneFrame) {
    placeShip(world->getShip1(), 0, 4, 0);
    placeShip(world->getShip2(), 1, 4, 0.5);
    placeShip(world->getShip3(), 0.5, 4, 1);
    EXPECT_EQ(updateAt(2000), -1);
    for (SpaceShip* ship : {world->getShip1(), world->getShip2(), world->getShip3()}) {
        EXPECT_EQ(sincePause(ship), 0.0);
        EXPECT_EQ(sinceCollision(ship), 0.0);
    }
}

TEST_F(WorldTest, FinalAnimationForAWinDancesAndCrashesTheShips) {
    gametest::setKey(SDLK_UP, true);  // the controls are not read any more
    const std::uint32_t t0 = gametest::time();
    world->doFinalAnimation(1);
    // The first call begins the animation at t0; the second sees one second passed.
    gametest::setTime(t0 + 1000);
    world->doFinalAnimation(1);
    EXPECT_EQ(boneMark(world->getPlayer1()), gametest::kDanceMark);
    EXPECT_EQ(world->getPlayer1()->getTranslate().getZ(), 0.0);
    EXPECT_EQ(world->getPlayer1()->getTranslate().getY(), 0.0);
    for (SpaceShip* ship : {world->getShip1(), world->getShip2(), world->getShip3()}) {
        // One second times 1.5 times 0.33333 is about half the way, so the ships have sunk by
        // about 2.65 of 5.3.
        EXPECT_NEAR(ship->getTranslate().getY(), 1.0 * 1.5 * 0.33333 * -5.3, 1e-9);
        EXPECT_NEAR(ship->getRotate().getX(), -10, 1e-6);
    }
}

TEST_F(WorldTest, FinalAnimationForALossCarriesThePlayerOffAndLeavesTheShips) {
    // Besides 2, the values 0 and 7 are tried: they take the same branch as a loss.
    for (int winner : {2, 0, 7}) {
        world->reset();
        const std::uint32_t t0 = gametest::time();
        world->doFinalAnimation(winner);
        gametest::setTime(t0 + 1500);
        world->doFinalAnimation(winner);
        EXPECT_EQ(boneMark(world->getPlayer1()), gametest::kCryMark) << winner;
        EXPECT_NEAR(world->getPlayer1()->getTranslate().getY(), 1.5 * 0.333333 * 4.0, 1e-9);
        for (SpaceShip* ship : {world->getShip1(), world->getShip2(), world->getShip3()}) {
            EXPECT_EQ(ship->getTranslate().getY(), 0.0) << winner;
            EXPECT_EQ(ship->getRotate().getX(), 0.0) << winner;
        }
    }
}

TEST_F(WorldTest, DrawingLeavesTexturingAndCullingOn) {
    // Texturing starts off, so draw has to turn it on itself.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    world->draw();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    // The stack starts at depth 1, so a push without its pop would show here.
    EXPECT_EQ(depth, 1);
}

}  // namespace
