#ifndef VELMORAK_SKELETAL_MODELTYPE_H
#define VELMORAK_SKELETAL_MODELTYPE_H

namespace rv {

enum ModelType {
    STATIC = 0,      // drawn exactly as loaded; no pose copies, never animated
    DEFORMABLE = 1,  // skinned by its animations at every keyframe boundary
};

}  // namespace rv

#endif
