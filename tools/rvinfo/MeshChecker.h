#ifndef VELMORAK_RVINFO_MESHCHECKER_H
#define VELMORAK_RVINFO_MESHCHECKER_H

// Reads a .rvm mesh file byte by byte, checking every count against the
// bytes that are left before it is used, and reports its figures and every
// problem: a file that ends early, face corners beyond the surface's
// vertices, faces of fewer than 3 corners, weights that are negative, not
// numbers or do not add up to 1, influences naming bones beyond the
// skeleton (when its size is known), and faces wound against their normals
// (the game culls faces whose corners do not turn counter-clockwise).

#include <cstdint>
#include <vector>

#include "Report.h"

class MeshChecker {
public:
    // skeletonBones: the bone count of the animations the mesh is played
    // with, or -1 when unknown.
    static Report inspect(const std::vector<std::uint8_t>& bytes, long skeletonBones);
    // Tolerance on the sum of a vertex's weights.
    static constexpr double kWeightTolerance = 1e-4;
};

#endif
