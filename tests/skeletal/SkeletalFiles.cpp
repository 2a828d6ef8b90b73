/*
 * Builds matrices for the tests, overwrites four bytes of an encoded file in place, and empties
 * the mesh and animation caches by calling release() far more often than a test is expected to
 * call instance().
 */
#include "tests/skeletal/SkeletalFiles.h"

#include "skeletal/AnimCacher.h"
#include "skeletal/MeshCacher.h"

rvformat::Matrix16 translation(float x, float y, float z) {
    rvformat::Matrix16 m = rvformat::identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

rvformat::Matrix16 matrixOf(const float rows[4][3]) {
    rvformat::Matrix16 m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) m[r * 4 + c] = rows[r][c];
    // The value-initialised matrix already has a fourth column of 0, 0, 0, so only its last
    // element still needs its 1.
    m[15] = 1.0f;
    return m;
}

void patchU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

void dropMeshCache() {
    for (int i = 0; i < 100000; ++i) rv::MeshCacher::release();
}

void dropAnimCache() {
    for (int i = 0; i < 100000; ++i) rv::AnimCacher::release();
}
