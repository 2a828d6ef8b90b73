/*
 * Runs a match between the player and three ships in a round arena, as one shared instance. init()
 * creates the actors and starts the timers; each update() then looks for a result, handles
 * touching ships, and moves and animates the actors. Ships report a catch through the shared
 * _captured flag, which the next update() reads. After a result, each doFinalAnimation() call
 * plays one frame of the ending, and reset() replaces the actors for another match.
 */
#include "game/World.h"

#include <cmath>

#include <SDL.h>

#include "app/Gamepad.h"
#include "game/Animations.h"
#include "hud/HudInGame.h"
#include "render/SuperModel.h"
#include "render/Texture.h"
#include "render/TexturedQuads.h"
#include "app/AssetFiles.h"
#include "app/FixedOutput.h"

World* World::getInstance() {
    static World instance;
    return &instance;
}

World::World()
    : _player1(nullptr), _ship1(nullptr), _ship2(nullptr), _ship3(nullptr), _captured(false),
      _spaceTexture{0} {
    _name = "World";
    loadMesh(AssetFiles::kArenaMesh);
    _collisionRadius = 6.5;
    _spaceTexture[0] = Texture::getInstance()->createTexture(AssetFiles::kSpacePicture);
    // The static instance is still under construction here, so nothing init() calls may use
    // World::getInstance(); entering it again would be undefined behaviour.
    init();
}

World::~World() { deinit(); }

void World::init() {
    // Per ship, in roster order: where it starts, its chase mode, and the
    // keys (up, down, left, right) that steer it when it does not steer itself.
    struct ShipSetUp {
        double x, y, z;
        int aggressiveness;
        int up, down, left, right;
    };
    // Starts must lie inside the radius of 6.5, because Actor::move() drops any step that ends
    // outside it. The ships start 4 from the centre, the player about 3.16.
    static const ShipSetUp kShips[3] = {
        {-4, 4, 0, 1, SDLK_w, SDLK_s, SDLK_a, SDLK_d},
        {4, 4, 0, 2, SDLK_i, SDLK_k, SDLK_j, SDLK_l},
        {0, 4, 4, 3, SDLK_6, SDLK_y, SDLK_t, SDLK_u},
    };
    SpaceShip** const slots[3] = {&_ship1, &_ship2, &_ship3};

    _player1 = new Duke();
    _player1->setInitialPosition(Vector3(-1, 0, 3));
    for (int i = 0; i < 3; ++i) {
        SpaceShip* ship = *slots[i] = new SpaceShip();
        ship->setInitialPosition(Vector3(kShips[i].x, kShips[i].y, kShips[i].z));
        ship->setAI(true);
        ship->setAggressiveness(kShips[i].aggressiveness);
    }

    // The first joystick steers the player; opened once and shared by every match.
    if (SDL_Joystick* joystick = Gamepad::first()) _player1->setJoystick(joystick);

    const std::array<SpaceShip*, 3> ships = getShips();
    for (int i = 0; i < 3; ++i) {
        const ShipSetUp& k = kShips[i];
        ships[i]->setKeys(k.up, k.down, k.left, k.right);
    }

    _captured = false;
    _gameTimer.reset();
    _updateTimer.reset();
    // A ship refuses this pause if it was built no more than 1.1 s ago, as its constructor has
    // already frozen it; a ship built earlier is frozen afresh.
    for (SpaceShip* ship : ships) ship->pause();
}

// Clearing the pointers makes a second call harmless. init() overwrites them without deleting, so
// reset() must come through here first.
void World::deinit() {
    delete _player1;
    _player1 = nullptr;
    for (SpaceShip** slot : {&_ship1, &_ship2, &_ship3}) {
        delete *slot;
        *slot = nullptr;
    }
}

void World::reset() {
    deinit();
    init();
}

int World::update() {
    // Time is tested before the catch, so if both hold on the same call the player wins.
    if (_gameTimer.update() > kMatchSeconds) return OUTCOME_PLAYER_WINS;
    if (_captured) {
        FixedOutput::write(FixedOutput::kYouLasted, _gameTimer.update());
        return OUTCOME_SHIPS_WIN;
    }
    if (_updateTimer.update() > kCounterSeconds) {
        HudInGame::getInstance()->update(static_cast<float>(kMatchSeconds - _gameTimer.update()));
        _updateTimer.reset();
    }
    // Collisions come before movement, so a pause accepted here already holds the ships still in
    // this frame.
    checkCollision();
    updatePlayersMovement();
    return OUTCOME_PLAYING;
}

void World::checkCollision() {
    const std::array<SpaceShip*, 3> ships = getShips();
    Vector3 positions[3];
    for (int i = 0; i < 3; ++i) positions[i] = ships[i]->getAllTranslate();
    const double limit = _ship1->getCollisionRadius() * kShipTouchFactor;
    // Ships 1 and 2, 1 and 3, 3 and 2, in this order.
    static const int kPairs[3][2] = {{0, 1}, {0, 2}, {2, 1}};
    for (const auto& pair : kPairs) {
        SpaceShip* a = ships[pair[0]];
        SpaceShip* b = ships[pair[1]];
        Vector3& pa = positions[pair[0]];
        Vector3& pb = positions[pair[1]];
        // A square, not a circle, and heights do not count.
        if (std::fabs(pa.getX() - pb.getX()) < limit && std::fabs(pa.getZ() - pb.getZ()) < limit) {
            // A pause lasts 1.0 s but is refused for 1.1 s, which leaves touching ships about 0.1
            // s in which they can move apart.
            a->pause();
            b->pause();
            a->shipCollision();
            b->shipCollision();
        }
    }
}

void World::updatePlayersMovement() {
    // The player moves first, so the ships aim at this frame's position, not the last one.
    _player1->update();
    for (SpaceShip* ship : getShips()) ship->update();
    animateActors();
}

void World::animateActors() {
    _player1->updateAnimation();
    for (SpaceShip* ship : getShips()) ship->updateAnimation();
}

void World::drawStill() {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, _spaceTexture[0]);
    // The image repeats 10 times across and 20 times up, in the plane z = -50.
    static const TexturedQuads kBackdrop({{0, 0, -100, -100, -50},
                                          {10, 0, 100, -100, -50},
                                          {10, 20, 100, 100, -50},
                                          {0, 20, -100, 100, -50}});
    kBackdrop.draw();

    glDisable(GL_CULL_FACE);
    if (_mesh) _mesh->draw();
    glEnable(GL_CULL_FACE);
}

void World::draw() {
    // The backdrop and the arena never move: drawn once into the still
    // scene, they are copied into each later frame.
    _stillScene.draw([this] { drawStill(); });

    _player1->draw();
    for (SpaceShip* ship : getShips()) ship->draw();

    HudInGame::getInstance()->draw();
}

// Any value other than OUTCOME_PLAYER_WINS plays the capture. SpaceShip::update() is not called
// here, so a beam that was showing stays visible.
void World::doFinalAnimation(int winner) {
    if (winner == OUTCOME_PLAYER_WINS) {
        _player1->changeAction(ANIMATION_DANCE);
        for (SpaceShip* ship : getShips()) ship->crash();
    } else {
        _player1->beamUp();
    }
    animateActors();
    draw();
}
