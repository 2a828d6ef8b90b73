#ifndef VELMORAK_GAME_ACTOR_H
#define VELMORAK_GAME_ACTOR_H

#include <SDL.h>

#include "game/Object.h"

// An object that moves over the arena in one of eight compass directions.
//
// Direction codes (−1 none): 0 up (−Z), 1 down (+Z), 2 left (−X), 3 right
// (+X), 4 +X−Z, 5 −X−Z, 6 +X+Z, 7 −X+Z; "up" is away from the viewer.
// Once per step update() either reads the controls (handleInput) or steers
// itself (runAI); move() turns the code into one step of
// speed / 3 × step time × _speedFactor, kept strictly inside the arena.
class Actor : public Object {
public:
    Actor();
    virtual ~Actor();  // the joystick is not closed: the world owns it

    virtual void update();       // runAI() or handleInput()
    virtual void handleInput();  // joystick (Gamepad::steering), then the keys; then move()
    virtual void setKeys(int up, int down, int left, int right);
    virtual void setJoystick(SDL_Joystick* i);
    void setAI(bool t);

protected:
    virtual void move(int direction);  // one step; the step is dropped whole at the rim
    virtual void runAI();              // nothing here

    int _keyUp;               // SDLKey code for up (−Z)
    int _keyDown;             // for down (+Z)
    int _keyLeft;             // for left (−X)
    int _keyRight;            // for right (+X)
    SDL_Joystick* _joystick;  // the stick and the D-pad steer; not owned; may be null
    bool _ai;                 // steers itself
    double _speedFactor;      // scale of the movement step
};

#endif
