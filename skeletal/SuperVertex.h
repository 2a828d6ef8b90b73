#ifndef VELMORAK_SKELETAL_SUPERVERTEX_H
#define VELMORAK_SKELETAL_SUPERVERTEX_H

#include "skeletal/SlotVector.h"

namespace rv {

// One vertex of a surface: position, normal, texture coordinates and the
// skinning weights of its mesh's influence slots.
//
// weights: numInfluence floats of the owning mesh, one per influence slot, or
// null when the mesh has none. A vertex frees weights it was handed with
// new[]. The vertices of a mesh read from a file are different: they and
// their weights live in the mesh's storage, which the mesh frees in one go
// (see Mesh); their destructors are never run.
// nonzeros: the slots k whose weight compares unequal to 0.0, ascending (so a
// NaN weight is listed and -0.0 is not). Skinning walks only these. In a mesh
// read from a file each list is a view of slots kept in the mesh's storage
// (see SlotVector).
class SuperVertex {
public:
    float x, y, z;  // position
    float a, b, c;  // normal
    float u, v;     // texture coordinates (s, t)
    float* weights;
    SlotVector nonzeros;

    // All floats 0, weights null, nonzeros empty. Inline: a mesh makes and
    // destroys tens of thousands of them at a time.
    SuperVertex() : x(0.0f), y(0.0f), z(0.0f), a(0.0f), b(0.0f), c(0.0f), u(0.0f), v(0.0f), weights(nullptr) {}
    ~SuperVertex() { delete[] weights; }

    SuperVertex(const SuperVertex&) = delete;             // weights is an owning pointer
    SuperVertex& operator=(const SuperVertex&) = delete;
};

}  // namespace rv

#endif
