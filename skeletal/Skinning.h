#ifndef VELMORAK_SKELETAL_SKINNING_H
#define VELMORAK_SKELETAL_SKINNING_H

#include "skeletal/Matrix.h"
#include "skeletal/SuperVertex.h"

namespace rv {

// Linear blend skinning of one surface, the arithmetic of a skinning pass in
// one place (Model::UpdateMeshes calls it; tests and benchmarks call it
// directly).
//
// For every vertex i < count, with B = bind[i] and O = out[i]: O's position
// and normal are set to 0 (u and v are left alone), then for every slot k in
// B.nonzeros, in order, with M = *slotMatrix[k] and w = B.weights[k]:
//   O.x += w * (B.x*M[0][0] + B.y*M[1][0] + B.z*M[2][0] + M[3][0])   (y, z alike)
//   O.a += w * (B.a*M[0][0] + B.b*M[1][0] + B.c*M[2][0])             (b, c alike)
// The bracketed sum is formed left to right, then multiplied by the weight;
// weights are not normalised and normals are not renormalised.
//
// slotMatrix holds slotCount non-null pointers, one per influence slot of the
// mesh. A slot in nonzeros at or past slotCount contributes nothing. bind and
// out must not overlap.
void SkinVertices(const SuperVertex* bind, SuperVertex* out, unsigned int count,
                  const Matrix* const* slotMatrix, unsigned int slotCount);

// The identity matrix, given to influence slots whose bone has no usable
// matrix (so such vertices keep their bind pose).
const Matrix& IdentityMatrix();

}  // namespace rv

#endif
