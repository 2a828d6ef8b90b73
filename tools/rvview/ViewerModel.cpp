#include "tools/rvview/ViewerModel.h"

#include <algorithm>

#include "skeletal/FileFormats.h"

namespace {

// A clock step that crosses exactly one keyframe boundary: a hair longer
// than one keyframe, so that float rounding never leaves the clock just
// short of the boundary, and far too short to reach the next one.
const float kJustOverOneKeyframe = 1.0005f / rv::kKeyframesPerSecond;

}  // namespace

bool ViewerModel::bounds(Vertex& low, Vertex& high) const {
    bool any = false;
    for (const rv::Mesh* mesh : bindMesh)
        for (unsigned int s = 0; s < mesh->numSurfaces; ++s)
            for (unsigned int v = 0; v < mesh->surfaces[s].numVerts; ++v) {
                const rv::SuperVertex& p = mesh->surfaces[s].superVerts[v];
                if (!any) {
                    low.set(p.x, p.y, p.z);
                    high = low;
                    any = true;
                }
                low.set(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
                high.set(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
            }
    return any;
}

void ViewerModel::showKeyframe(unsigned int k, unsigned int numFrames) {
    if (type != rv::DEFORMABLE || numFrames < 2) return;
    // Each step crosses one keyframe boundary; the pose shown afterwards is
    // the previous one (the clock's fraction is all but 0), so k steps show
    // keyframe k. Keyframe 0 is never headed for: show the closing one.
    const unsigned int steps = k == 0 ? numFrames - 1 : std::min(k, numFrames - 1);
    for (unsigned int i = 0; i < steps; ++i) Update(kJustOverOneKeyframe);
}

void ViewerModel::play(unsigned int index, unsigned int numBones) {
    for (unsigned int b = 0; b < numBones; ++b) Bind(b, index);
}
