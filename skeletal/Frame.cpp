/*
 * Owns a keyframe's matrix array: null until filled, released with delete[].
 */
#include "skeletal/Frame.h"

namespace rv {

Frame::Frame() : bones(nullptr), keyframeVelocity() {}

Frame::~Frame() {
    delete[] bones;
}

}  // namespace rv
