#ifndef VELMORAK_GAME_ANIMATIONS_H
#define VELMORAK_GAME_ANIMATIONS_H

// Action ids: what a skinned object is doing. Each object maps the ids it
// knows to the animations of its model (Object::_animations); 1 and 3 are
// not used.
const int ANIMATION_WALK = 0;   // moving
const int ANIMATION_STILL = 2;  // standing still
const int ANIMATION_DANCE = 4;  // celebrating a won match
const int ANIMATION_CRY = 5;    // being carried off in a lost match

#endif
