#ifndef VELMORAK_SKELETAL_ANIMPLAYER_H
#define VELMORAK_SKELETAL_ANIMPLAYER_H

#include "skeletal/Anim.h"
#include "skeletal/vertex.h"

namespace rv {

// The playback state of one looping animation on one model: the keyframe
// being left (previousFrame), the one headed for (previousFrame + 1) and the
// fraction of the step already played. The owning model drives the clock.
//
// With F keyframes, previousFrame stays in 0 .. F - 2: keyframe F - 1 closes
// the loop and playback then heads for keyframe 1 again (steps are taken
// modulo F - 1). An animation with fewer than two keyframes cannot be stepped:
// its player stays at keyframe 0 and holds that pose. A start frame past
// F - 2 is wrapped as if it had been stepped to.
class AnimPlayer {
private:
    float timeweight;         // 0 <= timeweight < 1
    bool _animFinished;       // the last whole-keyframe step wrapped around

public:
    unsigned int previousFrame;
    Anim* anim;  // not owned (the animation cache owns it); may be empty

    AnimPlayer(Anim* anim, unsigned int startFrame);
    ~AnimPlayer();

    AnimPlayer(const AnimPlayer&) = delete;
    AnimPlayer& operator=(const AnimPlayer&) = delete;

    void Update(float time);                 // sets timeweight (no accumulation)
    void Update(unsigned int framesPassed);  // steps previousFrame by whole keyframes

    // keyframeVelocity of previousFrame, times 15 (units per second).
    void GetKeyframeVelocity(Vertex* tempVel);
    // (kv(previousFrame) * (1 - t) + kv(previousFrame + 1) * t) * 15.
    void GetVelocity(Vertex* tempVel);

    bool getAnimFinished();
    void reset();

    // The keyframe a pose is computed from: previousFrame + 1, or the last
    // keyframe when there is no such keyframe. Meaningless for an animation
    // with no keyframes.
    unsigned int TargetFrame() const;
};

}  // namespace rv

#endif
