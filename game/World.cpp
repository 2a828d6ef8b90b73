#include "World.h"

#include <cmath>
#include <iostream>

#include <SDL.h>

#include "Animations.h"
#include "HudInGame.h"
#include "SuperModel.h"
#include "Texture.h"
#include "TexturedQuads.h"

namespace {
// The first joystick, opened at the first set-up that finds one and reused
// by every later set-up rather than opened again.
SDL_Joystick* g_joystick = nullptr;
}  // namespace

World* World::getInstance() {
    static World instance;
    return &instance;
}

World::World()
    : _player1(nullptr), _ship1(nullptr), _ship2(nullptr), _ship3(nullptr), _captured(false),
      _spaceTexture{0} {
    _name = "World";
    loadMesh("mesh/IceCreamWorld.rvm");
    _collisionRadius = 6.5;
    _spaceTexture[0] = Texture::getInstance()->createTexture("images/Space.png");
    init();
}

World::~World() { deinit(); }

void World::init() {
    _player1 = new Duke();
    _player1->setInitialPosition(Vector3(-1, 0, 3));

    _ship1 = new SpaceShip();
    _ship1->setInitialPosition(Vector3(-4, 4, 0));
    _ship1->setAI(true);
    _ship1->setAggressiveness(1);

    _ship2 = new SpaceShip();
    _ship2->setInitialPosition(Vector3(4, 4, 0));
    _ship2->setAI(true);
    _ship2->setAggressiveness(2);

    _ship3 = new SpaceShip();
    _ship3->setInitialPosition(Vector3(0, 4, 4));
    _ship3->setAI(true);
    _ship3->setAggressiveness(3);

    if (SDL_NumJoysticks() > 0) {
        SDL_JoystickEventState(SDL_ENABLE);
        if (!g_joystick) g_joystick = SDL_JoystickOpen(0);
        if (g_joystick) _player1->setJoystick(g_joystick);
    }

    _ship1->setKeys(SDLK_w, SDLK_s, SDLK_a, SDLK_d);
    _ship2->setKeys(SDLK_i, SDLK_k, SDLK_j, SDLK_l);
    _ship3->setKeys(SDLK_6, SDLK_y, SDLK_t, SDLK_u);

    _captured = false;
    _gameTimer.reset();
    _updateTimer.reset();
    _ship1->pause();
    _ship2->pause();
    _ship3->pause();
}

void World::deinit() {
    delete _player1;
    delete _ship1;
    delete _ship2;
    delete _ship3;
    _player1 = nullptr;
    _ship1 = _ship2 = _ship3 = nullptr;
}

void World::reset() {
    deinit();
    init();
}

int World::update() {
    if (_gameTimer.update() > 30.0) return 1;
    if (_captured) {
        std::cout << "you lasted: " << _gameTimer.update() << " seconds" << std::endl;
        return 2;
    }
    if (_updateTimer.update() > 1.0) {
        HudInGame::getInstance()->update(static_cast<float>(30.0 - _gameTimer.update()));
        _updateTimer.reset();
    }
    checkCollision();
    updatePlayersMovement();
    return -1;
}

void World::checkCollision() {
    Vector3 p1 = _ship1->getAllTranslate();
    Vector3 p2 = _ship2->getAllTranslate();
    Vector3 p3 = _ship3->getAllTranslate();
    const double limit = _ship1->getCollisionRadius() * 1.5;
    struct Pair {
        SpaceShip* a;
        Vector3* pa;
        SpaceShip* b;
        Vector3* pb;
    };
    const Pair pairs[3] = {{_ship1, &p1, _ship2, &p2}, {_ship1, &p1, _ship3, &p3}, {_ship3, &p3, _ship2, &p2}};
    for (const Pair& pair : pairs) {
        // A square, not a circle, and heights do not count.
        if (std::fabs(pair.pa->getX() - pair.pb->getX()) < limit &&
            std::fabs(pair.pa->getZ() - pair.pb->getZ()) < limit) {
            pair.a->pause();
            pair.b->pause();
            pair.a->shipCollision();
            pair.b->shipCollision();
        }
    }
}

void World::updatePlayersMovement() {
    _player1->update();
    _ship1->update();
    _ship2->update();
    _ship3->update();
    _player1->updateAnimation();
    _ship1->updateAnimation();
    _ship2->updateAnimation();
    _ship3->updateAnimation();
}

void World::draw() {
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

    _player1->draw();
    _ship1->draw();
    _ship2->draw();
    _ship3->draw();

    HudInGame::getInstance()->draw();
}

void World::doFinalAnimation(int winner) {
    if (winner == 1) {
        _player1->changeAction(ANIMATION_DANCE);
        _ship1->crash();
        _ship2->crash();
        _ship3->crash();
    } else {
        _player1->beamUp();
    }
    _player1->updateAnimation();
    _ship1->updateAnimation();
    _ship2->updateAnimation();
    _ship3->updateAnimation();
    draw();
}
