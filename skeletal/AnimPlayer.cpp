/*
 * Steps a looping animation by whole keyframes and derives root velocities from the position
 * reached. The two Update overloads are independent: the integer one moves previousFrame, the
 * float one replaces the fraction that GetVelocity blends with. Stepping and the velocity queries
 * first ask FrameCount, so a null or empty animation gives zero velocity and is not dereferenced.
 */
#include "skeletal/AnimPlayer.h"

#include <cstdint>

#include "skeletal/FileFormats.h"

namespace rv {

namespace {

unsigned int FrameCount(const Anim* anim) {
    return anim && anim->frames ? anim->numFrames : 0;
}

}  // namespace

AnimPlayer::AnimPlayer(Anim* anim, unsigned int startFrame)
    : timeweight(0.0f),
      _animFinished(true),
      previousFrame(startFrame),
      anim(anim) {
    const unsigned int frames = FrameCount(anim);
    if (frames < 2)
        previousFrame = 0;
    else if (previousFrame > frames - 2)
        previousFrame %= frames - 1;
}

AnimPlayer::~AnimPlayer() {
}

void AnimPlayer::Update(float time) {
    timeweight = time;
}

void AnimPlayer::Update(unsigned int framesPassed) {
    const unsigned int frames = FrameCount(anim);
    if (frames < 2) {  // nothing to step to: hold the one pose there is
        previousFrame = 0;
        _animFinished = true;
        return;
    }
    // Summed wide, so a large step cannot wrap the counter before the modulus.
    const std::uint64_t next = static_cast<std::uint64_t>(previousFrame) + framesPassed;
    // With 5 keyframes loop is 4: from 3, a step of 2 gives 5, stored as 1 and flagged as a wrap.
    const unsigned int loop = frames - 1;
    if (next >= loop) {
        previousFrame = static_cast<unsigned int>(next % loop);
        _animFinished = true;
    } else {
        previousFrame = static_cast<unsigned int>(next);
        _animFinished = false;
    }
}

unsigned int AnimPlayer::TargetFrame() const {
    const unsigned int frames = FrameCount(anim);
    if (frames == 0) return 0;
    return previousFrame + 1 < frames ? previousFrame + 1 : frames - 1;
}

void AnimPlayer::GetKeyframeVelocity(Vertex* tempVel) {
    const unsigned int frames = FrameCount(anim);
    if (frames == 0) {
        tempVel->set(0.0f, 0.0f, 0.0f);
        return;
    }
    // previousFrame is public, so it is clamped before it indexes frames.
    const unsigned int from = previousFrame < frames ? previousFrame : frames - 1;
    *tempVel = anim->frames[from].keyframeVelocity * kKeyframesPerSecond;
}

void AnimPlayer::GetVelocity(Vertex* tempVel) {
    const unsigned int frames = FrameCount(anim);
    if (frames == 0) {
        tempVel->set(0.0f, 0.0f, 0.0f);
        return;
    }
    const unsigned int from = previousFrame < frames ? previousFrame : frames - 1;
    const Vertex& v1 = anim->frames[from].keyframeVelocity;
    // The last keyframe carries keyframe 0's velocity, so the blend stays continuous across the
    // wrap.
    const Vertex& v2 = anim->frames[TargetFrame()].keyframeVelocity;
    *tempVel = (v1 * (1.0f - timeweight) + v2 * timeweight) * kKeyframesPerSecond;
}

bool AnimPlayer::getAnimFinished() {
    return _animFinished;
}

void AnimPlayer::reset() {
    previousFrame = 0;
    timeweight = 0.0f;
    // As after construction, this stays true until a step that does not wrap clears it.
    _animFinished = true;
}

}  // namespace rv
