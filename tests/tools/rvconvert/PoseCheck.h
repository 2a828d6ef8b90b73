#ifndef VELMORAK_TESTS_RVCONVERT_POSECHECK_H
#define VELMORAK_TESTS_RVCONVERT_POSECHECK_H

// Skinned poses of a mesh file under an animation file, computed by the
// game's own skinned model, and their comparison vertex by vertex.

#include <map>
#include <string>
#include <vector>

#include "tools/rvformat/RvFormat.h"

struct PosedVertex {
    float bind[3];    // bind-pose position, identifies the vertex
    float uv[2];
    float pos[3];     // skinned position
    float normal[3];  // skinned normal, renormalised
};

// Surfaces by the base name of their texture.
using PosedModel = std::map<std::string, std::vector<PosedVertex>>;

// The pose that rv::Model skins for keyframe `keyframe` (1 .. numFrames - 1)
// of the animation file, every bone driven by that animation; vertices that
// no face uses are left out.
PosedModel poseAt(const std::string& meshFile, const std::string& animFile, unsigned keyframe);

// "" when every vertex of `expected` has a vertex in the same surface of
// `actual` with the same bind position and texture coordinates (within
// 1e-4) whose pose lies within `tolerance`; otherwise what differs.
std::string comparePoses(const PosedModel& expected, const PosedModel& actual, float tolerance);

// The keyframe count and bones of an animation file, read as raw bytes.
rvformat::AnimData readAnimFile(const std::string& path);

#endif
