#ifndef VELMORAK_RVINFO_MESHCHECKER_H
#define VELMORAK_RVINFO_MESHCHECKER_H

// Reads a .rvm mesh file byte by byte, checking every count against the
// bytes that are left before it is used, and reports its figures and every
// problem: a file that ends early, face corners beyond the surface's
// vertices, faces of fewer than 3 corners, weights that are negative, not
// numbers or do not add up to 1, influences naming bones beyond the
// skeleton (when its size is known), and faces wound against their normals
// (the game culls faces whose corners do not turn counter-clockwise). A
// mesh far larger than the game's own character gets a warning: the game
// skins every vertex on the CPU at each keyframe.

#include <cstdint>
#include <vector>

#include "tools/rvinfo/Report.h"

class MeshChecker {
public:
    // skeletonBones: the bone count of the animations the mesh is played
    // with, or -1 when unknown. boneSlots: the bones a character's clips can
    // move (the game switches 49 between clips), or -1 when not checked.
    static Report inspect(const std::vector<std::uint8_t>& bytes, long skeletonBones, long boneSlots = -1);
    // Tolerance on the sum of a vertex's weights.
    static constexpr double kWeightTolerance = 1e-4;
    // The vertices of the game's own character, and how many times as many
    // are far beyond what the game was made to draw smoothly.
    static constexpr std::uint64_t kGameCharacterVertices = 1633;
    static constexpr std::uint64_t kSmoothFactor = 10;
};

#endif
