// Linear blend skinning over plain arrays.
//
// Rows of a Matrix are contiguous and points are row vectors, so the three
// components of a transformed point are one 4-wide expression:
//   x*row0 + y*row1 + z*row2 + row3
// evaluated lane by lane. Each lane performs exactly the scalar operations of
// the formula, in the same order and in single precision, so the results are
// bit for bit those of the component-by-component form (lane 3 is discarded;
// the tests hold the two side by side).
//
// The lanes are GCC's and Clang's vector extension, which every compiler the
// build accepts has; they halve the cost of a pass against the scalar form.

#include "skeletal/Skinning.h"

#include <cstring>

namespace rv {

namespace {

typedef float Lanes __attribute__((vector_size(16)));

inline Lanes Row(const Matrix& m, int r) {
    Lanes row;
    std::memcpy(&row, m.matrix[r], sizeof row);
    return row;
}

inline Lanes Splat(float f) {
    return Lanes{f, f, f, f};
}

const Matrix kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

}  // namespace

const Matrix& IdentityMatrix() {
    return kIdentity;
}

void SkinVertices(const SuperVertex* bind, SuperVertex* out, unsigned int count,
                  const Matrix* const* slotMatrix, unsigned int slotCount) {
    for (unsigned int i = 0; i < count; ++i) {
        const SuperVertex& b = bind[i];
        SuperVertex& o = out[i];
        const unsigned int* slot = b.nonzeros.data();
        const unsigned int* const slotEnd = slot + b.nonzeros.size();
        Lanes position = Splat(0.0f);
        Lanes normal = Splat(0.0f);
        const Lanes bx = Splat(b.x), by = Splat(b.y), bz = Splat(b.z);
        const Lanes ba = Splat(b.a), bb = Splat(b.b), bc = Splat(b.c);
        for (; slot != slotEnd; ++slot) {
            const unsigned int k = *slot;
            if (k >= slotCount) continue;
            const Matrix& m = *slotMatrix[k];
            const Lanes r0 = Row(m, 0), r1 = Row(m, 1), r2 = Row(m, 2), r3 = Row(m, 3);
            const Lanes w = Splat(b.weights[k]);
            position += w * (bx * r0 + by * r1 + bz * r2 + r3);
            normal += w * (ba * r0 + bb * r1 + bc * r2);
        }
        o.x = position[0];
        o.y = position[1];
        o.z = position[2];
        o.a = normal[0];
        o.b = normal[1];
        o.c = normal[2];
    }
}

}  // namespace rv
