#ifndef VELMORAK_GAME_DUKE_H
#define VELMORAK_GAME_DUKE_H

#include "game/Actor.h"
#include "app/Timer.h"

// The player character: a skinned model with four animations (standing,
// walking, dancing, crying), steered by the arrow keys and the first
// joystick at speed factor 1.3, drawn 1.5 times the size of its model.
// beamUp() is the capture animation of a lost match.
class Duke : public Actor {
public:
    Duke();
    virtual ~Duke();

    void draw() override;         // the Object transform, then the model at 1.5x
    void handleInput() override;  // exactly Actor::handleInput
    virtual void beamUp();        // one frame of rising and shrinking while crying

protected:
    void runAI() override;  // nothing: the player never steers itself

    Timer _beamTimer;    // seconds since the capture animation began
    bool _beamFirstRun;  // true until the first beamUp()
};

#endif
