#ifndef VELMORAK_ASSETGEN_SKELETON_H
#define VELMORAK_ASSETGEN_SKELETON_H

// A bone hierarchy in its bind pose, and the matrices that carry a mesh
// from that bind pose to a posed skeleton.
//
// Every bone is a joint: a point in the bind pose about which the bone and
// everything below it turn. The bind pose has no rotations, so bone j's
// bind matrix is a translation to its joint. A pose gives each bone a local
// rotation (degrees about X, then Y, then Z, in the parent's frame) and an
// extra offset of its joint. The matrix written for bone j is
// inverse(bind j) * global(j), with global(j) = R_j * T(joint j - joint of
// parent + offset j) * global(parent): a vertex weighted wholly to bone j
// goes straight from the bind pose to its place in the pose.

#include <string>
#include <vector>

#include "tools/assetgen/Mat4.h"

struct BonePose {
    Vec3 rotation;  // degrees about X, Y, Z
    Vec3 offset;    // added to the joint's place relative to its parent
};

using Pose = std::vector<BonePose>;

class Skeleton {
public:
    // Adds a bone; its parent must already exist (-1 for a root). Returns its index.
    int add(const std::string& name, int parent, Vec3 joint);

    int size() const { return static_cast<int>(_bones.size()); }
    int parent(int bone) const { return _bones[bone].parent; }
    Vec3 joint(int bone) const { return _bones[bone].joint; }
    const std::string& name(int bone) const { return _bones[bone].name; }

    Pose restPose() const { return Pose(_bones.size()); }
    // The global transform of every bone in a pose.
    std::vector<Mat4> globals(const Pose& pose) const;
    // The matrices of the animation file: bind pose to pose.
    std::vector<Mat4> skinning(const Pose& pose) const;
    // Where a point of the bind pose, carried rigidly by bone, ends up.
    Vec3 carry(const Pose& pose, int bone, Vec3 bindPoint) const;

private:
    struct Bone {
        std::string name;
        int parent;
        Vec3 joint;
    };
    std::vector<Bone> _bones;
};

#endif
