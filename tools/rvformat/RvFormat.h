#ifndef VELMORAK_TOOLS_RVFORMAT_H
#define VELMORAK_TOOLS_RVFORMAT_H

// Writers for the game's two binary formats, shared by the asset generator,
// the converters and the tests.
//
// .rvm (mesh):  u16 0x00FF, u32 numInfluence N, u32 x N bone of each slot,
//               u32 numSurfaces, then per surface: u32 nameLength, name bytes,
//               u32 numVerts, per vertex 8 f32 (x y z a b c u v) + N f32
//               weights, u32 numFaces, per face u32 numIndices + u32 indices.
// .rva (anim):  u16 0x00FE, u32 numFrames F, then (only when F > 0) u32
//               numBones B and F x B row-major 4x4 f32 matrices, translation
//               in row 3 (floats 12, 13, 14).
// All little-endian, no padding. These structures hold exactly what the
// files hold; nothing is validated here (tests need to write bad files too).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rvformat {

struct MeshVertex {
    float x = 0, y = 0, z = 0;   // position
    float a = 0, b = 0, c = 0;   // normal
    float u = 0, v = 0;          // texture coordinates
    std::vector<float> weights;  // one per influence slot of the mesh
};

struct MeshFace {
    std::vector<std::uint32_t> indices;  // corners, counter-clockwise from the front
};

struct MeshSurface {
    std::string texture;  // texture name as stored (looked up by base name)
    std::vector<MeshVertex> vertices;
    std::vector<MeshFace> faces;
};

struct MeshData {
    std::vector<std::uint32_t> influences;  // bone index of each influence slot
    std::vector<MeshSurface> surfaces;
};

using Matrix16 = std::array<float, 16>;  // m[r][c] at r * 4 + c

struct AnimData {
    std::uint32_t numBones = 0;
    std::vector<std::vector<Matrix16>> frames;  // frames[i][bone]
};

// The bytes of a mesh file. A vertex whose weights are fewer than the
// influence count is padded with zeros; extra weights are cut off.
std::vector<std::uint8_t> encodeMesh(const MeshData& mesh);
// The bytes of an animation file. Each frame is padded with identity
// matrices or cut to numBones matrices.
std::vector<std::uint8_t> encodeAnim(const AnimData& anim);

// Writes bytes to a file; false (with errno set) when it cannot be written.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The identity matrix.
Matrix16 identity();

}  // namespace rvformat

#endif
