/*
 * Zeroes a new vertex and frees its weights array with it.
 */
#include "SuperVertex.h"

namespace rv {

SuperVertex::SuperVertex()
    : x(0.0f), y(0.0f), z(0.0f), a(0.0f), b(0.0f), c(0.0f), u(0.0f), v(0.0f), weights(nullptr) {}

SuperVertex::~SuperVertex() {
    delete[] weights;
}

}  // namespace rv
