#ifndef VELMORAK_ASSETGEN_DUKE_H
#define VELMORAK_ASSETGEN_DUKE_H

// The player character: a cartoon runner about 1.2 units tall, feet at
// y = 0, facing +Z, with a 20-bone skeleton and four looping animations at
// 15 keyframes per second (standing, running, dancing, crying).
//
// Bone 0 is the root and stays the identity in every keyframe: the cycles
// run in place, and the game moves the character itself. The body's bounce
// lives in the pelvis (bone 1), which the file reader leaves alone.

#include "tools/assetgen/ModelAssets.h"
#include "tools/assetgen/Skeleton.h"

namespace duke {

enum Bone {
    Root, Pelvis, Spine, Chest, Neck, Head,
    ClavicleL, UpperArmL, ForearmL, HandL,
    ClavicleR, UpperArmR, ForearmR, HandR,
    ThighL, ShinL, FootL,
    ThighR, ShinR, FootR,
    BoneCount
};

Skeleton skeleton();

// Poses at a phase p in [0, 1) of each cycle.
Pose stillPose(const Skeleton& s, double p);
Pose runPose(const Skeleton& s, double p);
Pose dancePose(const Skeleton& s, double p);
Pose cryPose(const Skeleton& s, double p, int keyframe);

// Keyframe counts, the last keyframe repeating the first.
constexpr int kStillFrames = 31;
constexpr int kRunFrames = 9;
constexpr int kDanceFrames = 25;
constexpr int kCryFrames = 17;

ModelAssets build();

}  // namespace duke

#endif
