/*
 * Stores bones with parents before children, so one forward pass can chain their transforms;
 * skinning() builds on globals(), and carry() on skinning().
 */
#include "tools/assetgen/Skeleton.h"

#include <stdexcept>

int Skeleton::add(const std::string& name, int parent, Vec3 joint) {
    // Keeps each parent's index below its child's, which globals() relies on.
    if (parent >= static_cast<int>(_bones.size())) throw std::logic_error("bone " + name + " added before its parent");
    _bones.push_back(Bone{name, parent, joint});
    return static_cast<int>(_bones.size()) - 1;
}

std::vector<Mat4> Skeleton::globals(const Pose& pose) const {
    std::vector<Mat4> g(_bones.size());
    for (std::size_t j = 0; j < _bones.size(); ++j) {
        const Bone& b = _bones[j];
        const Vec3 parentJoint = b.parent >= 0 ? _bones[b.parent].joint : Vec3{};
        // The pose needs an entry for every bone. The left factor acts first: rotate about the
        // joint, then move it into place.
        const Mat4 local = Mat4::rotationXYZ(pose[j].rotation) * Mat4::translation(b.joint - parentJoint + pose[j].offset);
        g[j] = b.parent >= 0 ? local * g[b.parent] : local;
    }
    return g;
}

std::vector<Mat4> Skeleton::skinning(const Pose& pose) const {
    std::vector<Mat4> g = globals(pose);
    // Moves the joint to the origin first. In the rest pose this cancels the global translation,
    // leaving the identity.
    for (std::size_t j = 0; j < _bones.size(); ++j) g[j] = Mat4::translation(_bones[j].joint * -1.0) * g[j];
    return g;
}

Vec3 Skeleton::carry(const Pose& pose, int bone, Vec3 bindPoint) const {
    // Computes every bone's matrix for one point; for many points, call skinning() once.
    return skinning(pose)[bone].point(bindPoint);
}
