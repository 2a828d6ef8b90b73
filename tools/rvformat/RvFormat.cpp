/*
 * Serialises meshes and animations into little-endian byte vectors, and writes such vectors to
 * disk. encodeMesh makes two passes over the mesh, one to add up the exact size and one to fill
 * the buffer through a moving pointer, so both must agree on every field. encodeAnim appends to a
 * growing vector through the put helpers instead.
 */
#include "tools/rvformat/RvFormat.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "skeletal/FileFormats.h"

namespace rvformat {

namespace {

void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

void putF32(std::vector<std::uint8_t>& out, float f) {
    std::uint32_t v;
    static_assert(sizeof v == sizeof f, "f32 is 4 bytes");
    // Copies the bit pattern, which a cast to an integer would not keep: 1.0f becomes 0x3F800000,
    // stored as 00 00 80 3F.
    std::memcpy(&v, &f, sizeof v);
    putU32(out, v);
}

}  // namespace

std::vector<std::uint8_t> encodeMesh(const MeshData& mesh) {
    const std::uint32_t n = static_cast<std::uint32_t>(mesh.influences.size());
    // The 2 stands for the influence count and the surface count. The writes below have no bounds
    // check, so a field added there must be added here too. One triangle with texture a.png and
    // one influence takes 14 bytes up to the surface, 125 for its name, counts and vertices, and
    // 16 for the face: 155.
    std::size_t size = rv::kMarkBytes + (2 + n) * rv::kU32Bytes;
    for (const MeshSurface& s : mesh.surfaces) {
        size += rv::kMinSurfaceBytes + s.texture.size() + s.vertices.size() * rv::VertexRecordBytes(n);
        for (const MeshFace& f : s.faces) size += rv::FaceRecordBytes(f.indices.size());
    }
    // Written in place: a large model has millions of fields.
    std::vector<std::uint8_t> out(size);
    std::uint8_t* at = out.data();
    // Captures at by reference, so each call moves the position that the name copy below also
    // uses.
    auto u32 = [&at](std::uint32_t v) {
        at[0] = static_cast<std::uint8_t>(v & 0xFF), at[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
        at[2] = static_cast<std::uint8_t>((v >> 16) & 0xFF), at[3] = static_cast<std::uint8_t>(v >> 24);
        at += 4;
    };
    auto f32 = [&u32](float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, sizeof v);
        u32(v);
    };
    at[0] = static_cast<std::uint8_t>(rv::kMeshMark & 0xFF), at[1] = static_cast<std::uint8_t>(rv::kMeshMark >> 8);
    at += 2;
    u32(n);
    for (std::uint32_t bone : mesh.influences) u32(bone);
    u32(static_cast<std::uint32_t>(mesh.surfaces.size()));
    for (const MeshSurface& s : mesh.surfaces) {
        u32(static_cast<std::uint32_t>(s.texture.size()));
        at = std::copy(s.texture.begin(), s.texture.end(), at);
        u32(static_cast<std::uint32_t>(s.vertices.size()));
        for (const MeshVertex& v : s.vertices) {
            for (float f : {v.x, v.y, v.z, v.a, v.b, v.c, v.u, v.v}) f32(f);
            for (std::uint32_t k = 0; k < n; ++k) f32(k < v.weights.size() ? v.weights[k] : 0.0f);
        }
        u32(static_cast<std::uint32_t>(s.faces.size()));
        for (const MeshFace& f : s.faces) {
            u32(static_cast<std::uint32_t>(f.indices.size()));
            for (std::uint32_t i : f.indices) u32(i);
        }
    }
    return out;
}

std::vector<std::uint8_t> encodeAnim(const AnimData& anim) {
    std::vector<std::uint8_t> out;
    putU16(out, rv::kAnimMark);
    putU32(out, static_cast<std::uint32_t>(anim.frames.size()));
    // Without frames the file ends here at 6 bytes, with no bone count.
    if (anim.frames.empty()) return out;
    putU32(out, anim.numBones);
    const Matrix16 id = identity();
    for (const auto& frame : anim.frames) {
        for (std::uint32_t b = 0; b < anim.numBones; ++b) {
            const Matrix16& m = b < frame.size() ? frame[b] : id;
            for (float f : m) putF32(out, f);
        }
    }
    return out;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing first brings out errors on bytes still in the stream's buffer, such as a full disk,
    // before the result is taken.
    return static_cast<bool>(file.flush());
}

Matrix16 identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

}  // namespace rvformat
