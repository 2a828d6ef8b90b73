#ifndef VELMORAK_RVVIEW_VIEWERMODEL_H
#define VELMORAK_RVVIEW_VIEWERMODEL_H

// The game's SuperModel with the few read-outs a viewer needs: the bounds
// of its bind meshes, and stepping its clock by whole keyframes.

#include "render/SuperModel.h"
#include "skeletal/vertex.h"

class ViewerModel : public SuperModel {
public:
    ViewerModel(rv::ModelType type, rv::UserFunction* fp) : SuperModel(type, fp) {}

    // False when the meshes hold no vertex.
    bool bounds(Vertex& low, Vertex& high) const;
    // Steps the clock until the pose drawn is keyframe k of the driving
    // animation (k = 0 shows the closing keyframe, which repeats it).
    void showKeyframe(unsigned int k, unsigned int numFrames);
    // Binds every bone to player index.
    void play(unsigned int index, unsigned int numBones);
    unsigned int players() const { return static_cast<unsigned int>(anims.size()); }
};

#endif
