#include <array>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "tests/game/GameFixture.h"
#include "game/SpaceShip.h"

namespace {

class SpaceShipTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        world = World::getInstance();
        world->*WorldAccess::captured() = false;
        setFrame(0.02);
    }

    // A ship of the given chase mode at `at`, outside the world's roster (its
    // neighbours are then the world's ships 1 and 2), past its first freeze.
    std::unique_ptr<SpaceShip> makeShip(int aggressiveness, Vector3 at) {
        auto ship = std::make_unique<SpaceShip>();
        ship->setInitialPosition(at);
        ship->setAI(true);
        ship->setAggressiveness(aggressiveness);
        gametest::advance(1100);
        return ship;
    }

    // Puts the player (and nothing else) at world position p.
    void placePlayer(Vector3 p) {
        Actor* player = world->getPlayer1();
        Vector3 initial = player->getInitialPosition();
        player->setTranslate(Vector3(p.getX() - initial.getX(), 0, p.getZ() - initial.getZ()));
    }

    // Moves the world's ships 1 and 2 out of the way.
    void parkNeighbours() {
        world->getShip1()->setInitialPosition(Vector3(-5, 4, 3));
        world->getShip2()->setInitialPosition(Vector3(5, 4, 3));
    }

    World* world = nullptr;
};

TEST(SpaceShipTables, OctantsIncludeBothBoundsAndTheFirstRowWins) {
    struct Case {
        double angle;
        int expected;
    };
    const Case cases[] = {
        {0, 3},      {22.5, 3},   {-22.5, 3},  {22.6, 6},    {67.5, 6},    {67.6, 1},   {90, 1},
        {112.5, 1},  {112.6, 7},  {157.5, 7},  {157.6, 2},   {180, 2},     {-180, 2},   {-157.5, 2},
        {-157.4, 5}, {-112.5, 5}, {-112.4, 0}, {-90, 0},     {-67.5, 0},   {-67.4, 4},  {-45, 4},
        {-22.6, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(SpaceShip::octantDirection(c.angle), c.expected) << c.angle;
}

TEST(SpaceShipTables, QuadrantsIncludeBothBoundsAndTheFirstRowWins) {
    struct Case {
        double angle;
        int expected;
    };
    const Case cases[] = {
        {0, 3},    {45, 3},   {-45, 3},  {45.1, 1},   {90, 1},     {135, 1},  {135.1, 2},
        {180, 2},  {-180, 2}, {-135, 2}, {-134.9, 0}, {-90, 0},    {-45.1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SpaceShip::quadrantDirection(c.angle), c.expected) << c.angle;
}

TEST(SpaceShipTables, AvoidanceTurnsAwayFromTheNearbyShipsHeading) {
    const int expected[8] = {4, 6, 5, 4, 3, 0, 1, 2};
    for (int d = 0; d < 8; ++d) EXPECT_EQ(SpaceShip::avoidanceDirection(d), expected[d]) << d;
    for (int d : {-1, 8, 100}) EXPECT_EQ(SpaceShip::avoidanceDirection(d), -1) << d;
}

TEST_F(SpaceShipTest, NewShipStartsFrozenWithNoDirectionAndTheModeSetsTheSpeed) {
    SpaceShip ship;
    EXPECT_EQ(ship.getCurrentDirection(), -1);
    EXPECT_EQ(ship.*ShipAccess::lastDistance(), 10.0);
    EXPECT_EQ(ship.*ActorAccess::speedFactor(), 0.6);
    EXPECT_FALSE(ship.*ShipAccess::beam());
    struct Case {
        int mode;
        double speed;
    };
    const Case cases[] = {{1, 0.8}, {2, 0.4}, {3, 0.6}, {0, 0.6}, {7, 0.6}, {-1, 0.6}};
    for (const Case& c : cases) {
        ship.setAggressiveness(c.mode);
        EXPECT_EQ(ship.*ActorAccess::speedFactor(), c.speed) << c.mode;
        EXPECT_EQ(ship.*ShipAccess::aggressiveness(), c.mode);
    }
}

// The beam: dead centre fires without moving; just past the closest point it
// fires and keeps moving; a catch needs both axes within 0.3.
TEST_F(SpaceShipTest, FiresOverThePlayerAndCatchesOnlyWithinPointThree) {
    parkNeighbours();
    struct Case {
        double dx, dz;        // player minus ship
        double lastDistance;  // measured at the previous step
        bool fires, catches, moves;
    };
    const Case cases[] = {
        {0.05, -0.05, 10.0, true, true, false},  // dead centre
        {-0.09, 0.09, 0.0, true, true, false},
        {0.5, 0.0, 0.4, true, false, true},      // overshoot, too far to catch
        {0.2, 0.2, 0.2, true, true, true},       // overshoot inside the catch box
        {0.5, 0.0, 0.6, false, false, true},     // still closing in
        {0.85, 0.85, 0.2, false, false, true},   // receding by 0.9 or more
        {0.95, 0.0, 0.5, false, false, true},    // outside the 0.9 box
    };
    for (const Case& c : cases) {
        world->*WorldAccess::captured() = false;
        placePlayer(Vector3(1, 0, 1));
        auto ship = makeShip(3, Vector3(1 - c.dx, 4, 1 - c.dz));
        ship.get()->*ShipAccess::lastDistance() = c.lastDistance;
        ship->update();
        const std::string label = std::to_string(c.dx) + "," + std::to_string(c.dz);
        EXPECT_EQ(ship.get()->*ShipAccess::beam(), c.fires) << label;
        EXPECT_EQ(world->*WorldAccess::captured(), c.catches) << label;
        Vector3 t = ship->getTranslate();
        EXPECT_EQ(t.getX() != 0.0 || t.getZ() != 0.0, c.moves) << label;
        EXPECT_NEAR(ship.get()->*ShipAccess::lastDistance(), std::hypot(c.dx, c.dz), 1e-12) << label;
    }
}

TEST_F(SpaceShipTest, UnknownModeStandsStillButStillFires) {
    parkNeighbours();
    placePlayer(Vector3(2, 0, 0));
    auto ship = makeShip(7, Vector3(-2, 4, 0));
    ship->update();
    EXPECT_EQ(ship->getTranslate().getX(), 0.0);
    EXPECT_FALSE(ship.get()->*ShipAccess::beam());

    placePlayer(Vector3(-2.05, 0, 0));
    gametest::advance(1100);
    ship->update();
    EXPECT_TRUE(ship.get()->*ShipAccess::beam());
    EXPECT_TRUE(world->*WorldAccess::captured());
    EXPECT_EQ(ship->getTranslate().getX(), 0.0);
}

// Mode 1 chases in eight directions and swerves from a ship within 2.5; when
// both neighbours are that close, the later one (ship 2) decides.
TEST_F(SpaceShipTest, AvoidanceFollowsTheLaterNearbyShip) {
    const Vector3 near1(1, 4, 1), near2(-1, 4, -1), far1(-5, 4, 3), far2(5, 4, 3);
    struct Case {
        bool ship1Near;
        int ship1Direction;
        bool ship2Near;
        int ship2Direction;
        int expected;
    };
    const Case cases[] = {
        {false, 0, false, 5, 3},  // nobody near: straight at the player (+X)
        {true, 0, false, 5, 4},
        {false, 0, true, 5, 0},
        {true, 0, true, 5, 0},    // both near: ship 2 decides
        {true, 5, true, -1, 3},   // ship 2 decides on "no direction": unchanged
        {true, 6, false, 1, 1},
    };
    for (const Case& c : cases) {
        placePlayer(Vector3(4, 0, 0));
        auto ship = makeShip(1, Vector3(0, 4, 0));
        world->getShip1()->setInitialPosition(c.ship1Near ? near1 : far1);
        world->getShip2()->setInitialPosition(c.ship2Near ? near2 : far2);
        world->getShip1()->setTranslate(Vector3());
        world->getShip2()->setTranslate(Vector3());
        world->getShip1()->*ShipAccess::direction() = c.ship1Direction;
        world->getShip2()->*ShipAccess::direction() = c.ship2Direction;
        ship->update();
        EXPECT_EQ(ship->getCurrentDirection(), c.expected)
            << c.ship1Near << c.ship1Direction << c.ship2Near << c.ship2Direction;
        Vector3 t = ship->getTranslate();
        const double step = 25.0 / 3.0 * Camera::getInstance()->getCurrentFPS() * 0.8;
        EXPECT_NEAR(std::hypot(t.getX(), t.getZ()), step, 1e-12);
    }
}

// Each ship on the roster watches the other two, never itself: its own
// direction, at distance 0, would otherwise always turn it.
TEST_F(SpaceShipTest, RosterShipsSwerveFromTheOtherTwoOnly) {
    const Vector3 me(0, 4, 0), near(1, 4, 1);
    const Vector3 far[3] = {Vector3(-5, 4, 3), Vector3(5, 4, 3), Vector3(0, 4, 5.5)};
    for (int self = 0; self < 3; ++self) {
        for (int close = -1; close < 3; ++close) {
            if (close == self) continue;
            world->reset();
            gametest::advance(1100);  // past the first freeze
            const std::array<SpaceShip*, 3> ships = world->getShips();
            for (int k = 0; k < 3; ++k) {
                ships[k]->setInitialPosition(k == self ? me : k == close ? near : far[k]);
                ships[k]->*ShipAccess::direction() = 0;  // avoided by turning to 4
            }
            ships[self]->setAggressiveness(1);
            placePlayer(Vector3(4, 0, 0));
            ships[self]->update();
            EXPECT_EQ(ships[self]->getCurrentDirection(), close < 0 ? 3 : 4)
                << "ship " << self + 1 << ", near: " << close + 1;
        }
    }
}

// Mode 2 chases in four directions but backs away for 1.4 s after a
// collision (and in the first 1.4 s of its life).
TEST_F(SpaceShipTest, QuadrantChaserRecoilsAfterACollision) {
    parkNeighbours();
    placePlayer(Vector3(4, 0, 0.5));
    auto ship = std::make_unique<SpaceShip>();
    ship->setInitialPosition(Vector3(0, 4, 0));
    ship->setAI(true);
    ship->setAggressiveness(2);
    struct Step {
        std::uint32_t atMs;  // since construction
        bool collide;        // shipCollision() first
        double sign;         // of the X step
    };
    const Step steps[] = {
        {1050, false, -1},  // recoiling from birth: away from the player
        {1450, false, +1},  // over: towards it
        {1500, true, -1},   // a new collision starts a new recoil
        {2950, false, +1},
    };
    const std::uint32_t born = gametest::time();
    double x = 0;
    for (const Step& s : steps) {
        gametest::setTime(born + s.atMs);
        if (s.collide) ship->shipCollision();
        ship->update();
        const double dx = ship->getTranslate().getX() - x;
        x = ship->getTranslate().getX();
        EXPECT_EQ(ship->getCurrentDirection(), 3) << s.atMs;  // the chase direction stays
        EXPECT_GT(dx * s.sign, 0) << s.atMs;
        EXPECT_NEAR(ship->getTranslate().getZ(), 0.0, 1e-12) << s.atMs;
    }
}

TEST_F(SpaceShipTest, PausesAndCollisionsAreNotProlonged) {
    parkNeighbours();
    placePlayer(Vector3(4, 0, 0));
    auto ship = std::make_unique<SpaceShip>();
    ship->setInitialPosition(Vector3(-3, 4, 0));
    ship->setAI(true);
    ship->setAggressiveness(3);
    const std::uint32_t born = gametest::time();
    struct Step {
        std::uint32_t atMs;
        enum { PAUSE, UPDATE, COLLIDE } what;
        bool steers;        // for UPDATE: moved in this frame
        double collisionAge;  // for COLLIDE: the collision watch afterwards, s
    };
    const Step steps[] = {
        {500, Step::PAUSE, false, 0},      // inside the first 1.1 s: ignored
        {1050, Step::UPDATE, true, 0},     // so the birth freeze ends at 1.0
        {1200, Step::PAUSE, false, 0},     // accepted: frozen to 2.2
        {1500, Step::PAUSE, false, 0},     // within 1.1 s of it: ignored
        {2100, Step::UPDATE, false, 0},
        {2250, Step::UPDATE, true, 0},
        // The collision watch, read on its own timeline from birth.
        {1250, Step::COLLIDE, false, 1.25},  // birth counts: 1.25 is not over 1.3
        {1350, Step::COLLIDE, false, 0.0},         // accepted
        {2000, Step::COLLIDE, false, 0.65},        // ignored
    };
    for (const Step& s : steps) {
        gametest::setTime(born + s.atMs);
        if (s.what == Step::PAUSE) {
            ship->pause();
        } else if (s.what == Step::UPDATE) {
            ship.get()->*ShipAccess::beam() = true;  // a frozen ship keeps its beam on
            const double before = ship->getTranslate().getX();
            ship->update();
            EXPECT_EQ(ship->getTranslate().getX() != before, s.steers) << s.atMs;
            EXPECT_EQ(ship.get()->*ShipAccess::beam(), !s.steers) << s.atMs;
        } else {
            ship->shipCollision();
            EXPECT_NEAR((ship.get()->*ShipAccess::collisionTimer()).update(), s.collisionAge, 1e-9) << s.atMs;
        }
    }
}

TEST_F(SpaceShipTest, SpinRestartsAtZeroOncePast360) {
    SpaceShip ship;  // frozen: update only spins
    struct Case {
        double start, frame, expected;
    };
    const Case cases[] = {{300, 0.5, 350}, {350, 0.15, 0}, {250, 1.2, 0}, {0, 0.25, 25}};
    for (const Case& c : cases) {
        ship.*ShipAccess::spin() = c.start;
        setFrame(c.frame);
        ship.pause();
        ship.update();
        EXPECT_NEAR(ship.*ShipAccess::spin(), c.expected, 1e-9) << c.start << " + " << c.frame;
    }
}

TEST_F(SpaceShipTest, CrashTumblesOnTriangleWavesAndSinksForOneAndAHalfSeconds) {
    SpaceShip ship;
    ship.setRotate(Vector3(0, 33, 0));
    gametest::setTime(20000);
    ship.crash();
    EXPECT_EQ(ship.getRotate().getX(), 0.0);
    EXPECT_EQ(ship.getRotate().getZ(), 0.0);
    EXPECT_EQ(ship.getTranslate().getY(), 0.0);
    struct Case {
        std::uint32_t ms;  // since the first call
        double x, z;
    };
    const Case cases[] = {
        {150, 15, 7.5},   {450, -15, 7.5},  {600, 0, 0},
        {755, 15, -7.75},  // past the first period: whole degrees (75.5 counts as 75)
        {1005, -10, -9.75}, {1405, 10, 10},
    };
    for (const Case& c : cases) {
        gametest::setTime(20000 + c.ms);
        ship.crash();
        const double t = c.ms / 1000.0;
        EXPECT_NEAR(ship.getRotate().getX(), c.x, 1e-6) << c.ms;
        EXPECT_NEAR(ship.getRotate().getZ(), c.z, 1e-6) << c.ms;
        EXPECT_EQ(ship.getRotate().getY(), 33.0);
        EXPECT_NEAR(ship.getTranslate().getY(), t * 1.5 * 0.33333 * -5.3, 1e-9) << c.ms;
    }
    for (std::uint32_t ms : {1500u, 1600u, 5000u}) {  // at rest in the last pose
        gametest::setTime(20000 + ms);
        ship.crash();
        EXPECT_NEAR(ship.getRotate().getX(), 10, 1e-6);
        EXPECT_NEAR(ship.getTranslate().getY(), 1.405 * 1.5 * 0.33333 * -5.3, 1e-9);
    }
}

TEST_F(SpaceShipTest, ManualControlFollowsItsKeysAndSpaceFires) {
    parkNeighbours();
    placePlayer(Vector3(4, 0, 0));
    auto ship = makeShip(1, Vector3(0, 4, 0));
    ship->setAI(false);
    ship->setKeys(SDLK_w, SDLK_s, SDLK_a, SDLK_d);
    gametest::setKey(SDLK_a, true);
    ship->update();
    EXPECT_LT(ship->getTranslate().getX(), 0.0);
    EXPECT_FALSE(ship.get()->*ShipAccess::beam());
    gametest::setKey(SDLK_SPACE, true);
    gametest::advance(1100);
    ship->update();
    EXPECT_TRUE(ship.get()->*ShipAccess::beam());
    EXPECT_FALSE(world->*WorldAccess::captured());
}

}  // namespace
