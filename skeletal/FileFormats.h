#ifndef VELMORAK_SKELETAL_FILEFORMATS_H
#define VELMORAK_SKELETAL_FILEFORMATS_H

// The constants of the library's two file formats and of the way their
// animations are played, in one place for the readers, the writers, the
// tools and the game. Standard library only, constants only: the tools that
// check files byte by byte include it without linking the library.
//
// Both formats are little-endian with no padding anywhere:
//   .rvm  u16 kMeshMark, u32 numInfluence N, N x u32 bone of each slot,
//         u32 numSurfaces, then per surface: u32 nameLength, the name bytes,
//         u32 numVerts, numVerts vertex records (VertexRecordBytes(N) each),
//         u32 numFaces, numFaces face records (FaceRecordBytes(I) each).
//   .rva  u16 kAnimMark, u32 numFrames F, and only when F is not 0: u32
//         numBones B, then F x B matrices of kMatrixBytes, keyframe by
//         keyframe, bone by bone.

#include <cstddef>
#include <cstdint>
#include <limits>

namespace rv {

// The first two bytes of a file, read as a little-endian u16: the mark of
// its format, or the same mark byte-swapped (a file written big-endian,
// which the readers refuse with a message of its own).
constexpr std::uint16_t kMeshMark = 0x00FF;         // bytes FF 00
constexpr std::uint16_t kMeshMarkSwapped = 0xFF00;  // bytes 00 FF
constexpr std::uint16_t kAnimMark = 0x00FE;         // bytes FE 00
constexpr std::uint16_t kAnimMarkSwapped = 0xFE00;  // bytes 00 FE

// Every animation plays at this fixed rate: a model's clock advances by
// kKeyframesPerSecond keyframes per second of elapsed time, and keyframe
// velocities (model units per keyframe) become units per second by it.
constexpr float kKeyframesPerSecond = 15.0f;

// The bone slots a game object binds when it switches an action, whatever
// its skeleton: a character's skeleton has at most this many bones.
constexpr unsigned int kBoneSlots = 49;

// Field and record sizes, in bytes.
constexpr std::size_t kMarkBytes = 2;  // u16
constexpr std::size_t kU32Bytes = 4;   // counts, bone numbers, indices
constexpr std::size_t kF32Bytes = 4;   // coordinates, weights, matrix elements

// A vertex record: x y z, the normal a b c, u v, then one weight per
// influence slot of its mesh.
constexpr std::size_t kVertexFloats = 8;
constexpr std::size_t kVertexFixedBytes = kVertexFloats * kF32Bytes;
constexpr std::size_t VertexRecordBytes(std::size_t influenceSlots) {
    return kVertexFixedBytes + influenceSlots * kF32Bytes;
}

// A face record: u32 numIndices, then that many u32 vertex indices.
constexpr std::size_t FaceRecordBytes(std::size_t corners) {
    return kU32Bytes + corners * kU32Bytes;
}

// The smallest surface record: an empty name, no vertices, no faces.
constexpr std::size_t kMinSurfaceBytes = 3 * kU32Bytes;

// The start of an animation file with keyframes: mark, numFrames, numBones.
constexpr std::size_t kAnimHeaderBytes = kMarkBytes + 2 * kU32Bytes;

// A bone matrix: 16 f32, row after row (the layout of rv::Matrix).
constexpr std::size_t kMatrixFloats = 16;
constexpr std::size_t kMatrixBytes = kMatrixFloats * kF32Bytes;

// The largest .rvm or .rva file the readers take: 256 MiB. Larger files are
// refused unread, so a hostile or broken file cannot make the game read and
// hold gigabytes. The bound sits far above any real character, measured by
// the formats' own limits: a vertex of a character's full kBoneSlots weight
// slots takes VertexRecordBytes(49) = 228 bytes and a triangle 16, so a mesh
// of a million vertices and two million triangles (600 times the game's own
// character) is 260 MB and fits; a 49-bone keyframe is 3,136 bytes, so an
// animation of 85,000 keyframes (over 90 minutes at 15 per second) fits.
constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

// The readers copy f32 and u32 fields straight into float and unsigned int.
static_assert(sizeof(float) == kF32Bytes && std::numeric_limits<float>::is_iec559,
              "an f32 field is an IEEE 754 float of 4 bytes");
static_assert(sizeof(std::uint32_t) == kU32Bytes && sizeof(unsigned int) == kU32Bytes,
              "u32 fields are read into unsigned int");
static_assert(kVertexFixedBytes == 32 && VertexRecordBytes(4) == 48, "a vertex record is 32 + 4 N bytes");
static_assert(FaceRecordBytes(3) == 16, "a triangle's face record is 16 bytes");
static_assert(kMinSurfaceBytes == 12, "an empty surface record is three counts");
static_assert(kAnimHeaderBytes == 10, "an animation's matrices start at byte 10");
static_assert(kMatrixBytes == 64, "a matrix record is 16 floats");
static_assert(1000000 * VertexRecordBytes(kBoneSlots) + 2000000 * FaceRecordBytes(3) < kMaxFileBytes,
              "a million-vertex mesh with every bone slot weighted fits in the bound");
static_assert(kMaxFileBytes / (kBoneSlots * kMatrixBytes) > 90 * 60 * 15,
              "ninety minutes of a full skeleton's keyframes fit in the bound");

}  // namespace rv

#endif
