#ifndef VELMORAK_SKELETAL_FRAME_H
#define VELMORAK_SKELETAL_FRAME_H

#include "skeletal/Matrix.h"
#include "skeletal/vertex.h"

namespace rv {

// One keyframe: a matrix per bone, each taking a bind-pose vertex that
// belongs wholly to that bone to its place in this keyframe.
class Frame {
public:
    Matrix* bones;            // one matrix per bone of the animation, in bone order; owned
    Vertex keyframeVelocity;  // root travel from this keyframe to the next, units per keyframe

    Frame();  // bones null, velocity (0, 0, 0)
    ~Frame();

    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
};

}  // namespace rv

#endif
