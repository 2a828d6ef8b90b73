#ifndef VELMORAK_GAME_SPACESHIP_H
#define VELMORAK_GAME_SPACESHIP_H

#include <SDL_opengl.h>

#include "game/Actor.h"
#include "app/Timer.h"

// A flying saucer that hunts the player.
//
// Each step (update) it spins and, unless paused, runs one pursuit step:
// the direction towards the player from the octant table (aggressiveness 1
// and 3) or the quadrant table (2); 1 also swerves away from a ship within
// 2.5, 2 recoils for 1.4 s after a collision, 3 chases directly. It fires
// its beam when it is within 0.1 of the player on both axes (and then does
// not move) or has just passed its closest approach within 0.9; the beam
// catches when both axes are within 0.3. A pause freezes it for 1.0 s and
// another is refused for 1.1 s; a collision is ignored within 1.3 s of the
// last. The world pauses ships that touch and tells them of the collision;
// after a won match it makes them crash (tumble and sink for 1.5 s).
class SpaceShip : public Actor {
public:
    // Timings, in seconds on the ship's own stopwatches; every test is strict.
    static constexpr double kPauseSeconds = 1.0;           // a pause freezes the ship this long
    static constexpr double kPauseGuardSeconds = 1.1;      // a pause is refused this soon after one
    static constexpr double kCollisionGuardSeconds = 1.3;  // a collision is ignored this soon after one
    static constexpr double kRecoilSeconds = 1.4;          // mode 2 backs away this long after one
    static constexpr double kCrashSeconds = 1.5;           // the crash tumbles and sinks this long
    // Distances from the player or another ship on X and Z, world units.
    static constexpr double kDeadCentre = 0.1;      // on both axes: fire without moving
    static constexpr double kCaptureReach = 0.3;    // on both axes: the beam catches the player
    static constexpr double kOvershootReach = 0.9;  // on both axes and in distance: fire in passing
    static constexpr double kAvoidanceRange = 2.5;  // mode 1 swerves from a ship nearer than this

    SpaceShip();
    virtual ~SpaceShip();

    void update() override;       // spin; unless paused, hide the beam and steer
    void draw() override;         // the spinning model and, while shown, the beam
    void handleInput() override;  // manual control; Space fires
    void pause();                 // freeze kPauseSeconds, unless paused within kPauseGuardSeconds
    virtual void setAggressiveness(int i);  // chase mode and speed factor
    void shipCollision();                   // start a recoil, unless one began within kCollisionGuardSeconds
    int getCurrentDirection() { return _currentDirection; }
    virtual void crash();  // one frame of the crash animation

    // The pursuit tables; angles in degrees, atan2 of (dz, dx), bounds inclusive.
    static int octantDirection(double angle);
    static int quadrantDirection(double angle);
    // The own direction that avoids a nearby ship heading in nearby; −1 for none.
    static int avoidanceDirection(int nearby);

protected:
    void runAI() override;  // one pursuit step
    virtual void fireBeam();

    Timer _pauseTimer;              // since the last accepted pause
    Timer _invincibleTimer;         // since the last accepted pause, for the 1.1 s window
    Timer _collisionTimer;          // since the last accepted collision
    Timer _crashTimer;              // since the crash began
    bool _startedCrash;             // the crash has begun
    bool _drawBeam;                 // the beam is shown
    GLuint _beamTexture;            // texture of the beam
    double _beamTextureTranslate;   // scroll of the beam texture along t
    double _lastDistance;           // distance to the player at the previous step
    int _currentDirection;          // direction chosen by the last step; −1 at first
    int _aggressiveness;            // chase mode 1, 2 or 3
    double _spinDegrees;            // spin about Y, 0..360
};

#endif
