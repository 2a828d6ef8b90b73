#ifndef VELMORAK_GAME_WORLD_H
#define VELMORAK_GAME_WORLD_H

#include <array>

#include <SDL_opengl.h>

#include "game/Actor.h"
#include "game/Duke.h"
#include "game/Object.h"
#include "game/Outcome.h"
#include "game/SpaceShip.h"
#include "render/StillScene.h"
#include "app/Timer.h"

// The one object that holds a match together: the arena (its static model,
// radius 6.5 as its collision radius), the player and three ships, which it
// creates afresh at every reset().
//
// Rules, once per step in update() (a frame is one step or several: see
// app/FrameRate.h): more than 30 s since the set-up, the player wins
// (OUTCOME_PLAYER_WINS); a ship's catch, the ships win (OUTCOME_SHIPS_WIN);
// otherwise the counter is fed once a second, ships closer than 1.5 times
// their radius on both X and Z are paused and told, and every actor acts and
// animates (OUTCOME_PLAYING).
class World : public Object {
public:
    static constexpr double kMatchSeconds = 30.0;     // the player wins after more than this
    static constexpr double kCounterSeconds = 1.0;    // the counter is fed after more than this
    static constexpr double kShipTouchFactor = 1.5;   // ships touch within this times a ship's radius

    static World* getInstance();

    void draw() override;  // backdrop, arena, actors, counter
    virtual int update();  // an Outcome
    virtual void reset();  // a new match: new player and ships
    void doFinalAnimation(int winner);  // one frame of the closing animation; winner an Outcome

    Actor* getPlayer1() { return _player1; }
    SpaceShip* getShip1() { return _ship1; }
    SpaceShip* getShip2() { return _ship2; }
    SpaceShip* getShip3() { return _ship3; }
    // Ships 1, 2 and 3 in that order, for the steps that visit every ship.
    std::array<SpaceShip*, 3> getShips() { return {_ship1, _ship2, _ship3}; }
    void setCaptured(bool t) { _captured = t; }
    StillScene* getStillScene() { return &_stillScene; }  // for the frame bracket

protected:
    void init();
    void deinit();
    void checkCollision();
    void updatePlayersMovement();
    void drawStill();  // the backdrop and the arena: what never moves

    Duke* _player1;          // owned
    SpaceShip* _ship1;       // owned; aggressiveness 1
    SpaceShip* _ship2;       // owned; aggressiveness 2
    SpaceShip* _ship3;       // owned; aggressiveness 3
    Timer _gameTimer;        // since the set-up of the match
    Timer _updateTimer;      // since the counter was last fed
    bool _captured;          // a ship caught the player in this match
    GLuint _spaceTexture[1]; // the backdrop
    StillScene _stillScene;  // the backdrop and the arena, kept from one frame for the next

private:
    void animateActors();  // one animation step of the player, then of each ship in order

    World();
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;
};

#endif
