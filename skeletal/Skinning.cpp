// Linear blend skinning over plain arrays.
//
// Rows of a Matrix are contiguous and points are row vectors, so the three
// components of a transformed point are one 4-wide expression:
//   x*row0 + y*row1 + z*row2 + row3
// evaluated lane by lane. Each lane performs exactly the scalar operations of
// the formula, in the same order and in single precision, so the results are
// bit for bit those of the component-by-component form (lane 3 is discarded).

#include "Skinning.h"

#include <cstring>

namespace rv {

namespace {

#if defined(__GNUC__)
typedef float Lanes __attribute__((vector_size(16)));

inline Lanes Row(const Matrix& m, int r) {
    Lanes row;
    std::memcpy(&row, m.matrix[r], sizeof row);
    return row;
}

inline Lanes Splat(float f) {
    return Lanes{f, f, f, f};
}
#endif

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
#if defined(__GNUC__)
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
#else
        o.x = o.y = o.z = o.a = o.b = o.c = 0.0f;
        for (; slot != slotEnd; ++slot) {
            const unsigned int k = *slot;
            if (k >= slotCount) continue;
            const float(*m)[4] = slotMatrix[k]->matrix;
            const float w = b.weights[k];
            o.x += w * (b.x * m[0][0] + b.y * m[1][0] + b.z * m[2][0] + m[3][0]);
            o.y += w * (b.x * m[0][1] + b.y * m[1][1] + b.z * m[2][1] + m[3][1]);
            o.z += w * (b.x * m[0][2] + b.y * m[1][2] + b.z * m[2][2] + m[3][2]);
            o.a += w * (b.a * m[0][0] + b.b * m[1][0] + b.c * m[2][0]);
            o.b += w * (b.a * m[0][1] + b.b * m[1][1] + b.c * m[2][1]);
            o.c += w * (b.a * m[0][2] + b.b * m[1][2] + b.c * m[2][2]);
        }
#endif
    }
}

}  // namespace rv
