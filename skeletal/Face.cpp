/*
 * Starts a face with null indices, so destroying it unfilled frees nothing.
 */
#include "Face.h"

namespace rv {

Face::Face() : numIndices(0), indices(nullptr) {}

Face::~Face() {
    delete[] indices;
}

}  // namespace rv
