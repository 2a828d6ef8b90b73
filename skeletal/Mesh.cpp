// Reading a .rvm mesh.
//
// The file is read into memory whole and parsed from that buffer in one pass:
// header, influence slots, then surface by surface the name (and the texture
// callback), the vertices and the faces. Before anything is allocated for a
// count, the count is cut to what the bytes left can hold, so a lying header
// costs neither memory nor a read past the end. Parsing stops at the first
// record that is not whole; everything read completely until then is kept and
// the counts say exactly that much.
//
// The weights, nonzeros lists and face indices of the whole file are carved
// out of one growing block owned by the mesh: per-vertex allocations would
// otherwise cost several times the read itself.

#include "Mesh.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <new>
#include <vector>

#include "ByteReader.h"

namespace rv {

namespace {

const std::size_t kVertexFloats = 8;  // x y z a b c u v
const std::size_t kMinSurfaceBytes = 12;  // nameLength, numVerts, numFaces
const std::size_t kInlineSlots = 64;      // influence counts whose nonzeros are gathered on the stack

void Say(const std::string& line) {
    std::cout << line << std::endl;
}

void SayEndsEarly(const std::string& filename, const std::string& where) {
    Say(filename + ": file ends early, " + where);
}

}  // namespace

Mesh::Mesh() : numInfluence(0), influences(nullptr), numSurfaces(0), surfaces(nullptr) {}

Mesh::Mesh(std::string filename, UserFunction* textureloader)
    : numInfluence(0), influences(nullptr), numSurfaces(0), surfaces(nullptr) {
    try {
        Read(filename, textureloader);
    } catch (...) {
        // A throwing callback must not leak what was read so far.
        Clear();
        throw;
    }
}

Mesh::~Mesh() {
    Clear();
}

void Mesh::Clear() {
    if (block && surfaces) {
        // Weights and face indices of a read mesh live in the block, not in
        // arrays of their own: take them back from their owners first.
        for (unsigned int s = 0; s < numSurfaces; ++s) {
            Surface& surface = surfaces[s];
            for (unsigned int v = 0; v < surface.numVerts; ++v) surface.superVerts[v].weights = nullptr;
            for (unsigned int f = 0; f < surface.numFaces; ++f) surface.faces[f].indices = nullptr;
        }
    }
    delete[] influences;
    delete[] surfaces;
    influences = nullptr;
    surfaces = nullptr;
    numInfluence = 0;
    numSurfaces = 0;
}

void Mesh::scaleto(const Mesh& cp) {
    numSurfaces = cp.numSurfaces;
    surfaces = new Surface[numSurfaces];
    for (unsigned int s = 0; s < numSurfaces; ++s) surfaces[s].scaleto(cp.surfaces[s]);
}

void Mesh::Read(const std::string& filename, UserFunction* textureloader) {
    ByteReader::File bytes;
    if (!ByteReader::ReadFile(filename, bytes)) {
        std::cout << "Could not open the file, " << filename << std::endl;
        throw 1;
    }
    ByteReader in(bytes.data.get(), bytes.size);

    std::uint16_t mark = 0;
    if (!in.U16(mark) || mark != 0x00FF) {
        if (mark == 0xFF00)
            Say("File format has wrong byte order. (I'll run a converter here later)");
        else
            Say("Not rvm format");
        return;
    }

    std::uint32_t count = 0;
    if (!in.U32(count)) return SayEndsEarly(filename, "before its influence count");
    if (count > in.Left() / 4) return SayEndsEarly(filename, "in its list of " + std::to_string(count) + " influences");
    if (count != 0) {
        influences = new unsigned int[count];
        for (std::uint32_t k = 0; k < count; ++k) in.U32(influences[k]);
    }
    numInfluence = count;
    const std::size_t n = numInfluence;
    const std::size_t vertexBytes = 4 * (kVertexFloats + n);

    std::uint32_t surfaceCount = 0;
    if (!in.U32(surfaceCount)) return SayEndsEarly(filename, "before its surface count");
    const std::size_t surfaceRoom = std::min<std::size_t>(surfaceCount, in.Left() / kMinSurfaceBytes);
    if (surfaceRoom == 0) {
        if (surfaceCount != 0) SayEndsEarly(filename, "before its first surface");
        return;
    }
    surfaces = new Surface[surfaceRoom];
    block = std::make_unique<std::pmr::monotonic_buffer_resource>(std::max<std::size_t>(in.Left(), 1024));
    std::pmr::polymorphic_allocator<unsigned int> alloc(block.get());

    std::size_t droppedFaces = 0;
    std::string endsEarly;  // where the file ended, if it did
    for (std::uint32_t s = 0; s < surfaceCount; ++s) {
        const std::string which = "surface " + std::to_string(s) + " of " + std::to_string(surfaceCount);
        std::uint32_t nameLength = 0;
        if (s >= surfaceRoom || !in.U32(nameLength)) {
            endsEarly = "before " + which;
            break;
        }
        if (nameLength > in.Left()) {
            endsEarly = "in the texture name of " + which;
            break;
        }
        Surface& surface = surfaces[s];
        surface.texturename = new char[static_cast<std::size_t>(nameLength) + 1];
        in.Bytes(surface.texturename, nameLength);
        surface.texturename[nameLength] = '\0';
        surface.nameLength = nameLength;
        numSurfaces = s + 1;
        if (textureloader) (*textureloader)(std::string(surface.texturename), surface.userData);

        std::uint32_t vertexCount = 0;
        if (!in.U32(vertexCount)) {
            endsEarly = "before the vertex count of " + which;
            break;
        }
        const std::size_t vertexRoom = std::min<std::size_t>(vertexCount, in.Left() / vertexBytes);
        if (vertexRoom != 0) {
            surface.superVerts = new SuperVertex[vertexRoom];
            float* weights = nullptr;
            if (n != 0) weights = static_cast<float*>(block->allocate(vertexRoom * n * sizeof(float), alignof(float)));
            unsigned int slots[kInlineSlots];
            for (std::size_t v = 0; v < vertexRoom; ++v) {
                SuperVertex& sv = surface.superVerts[v];
                const unsigned char* p = in.Take(vertexBytes);
                float fields[kVertexFloats];
                ByteReader::LoadF32s(fields, p, kVertexFloats);
                sv.x = fields[0];
                sv.y = fields[1];
                sv.z = fields[2];
                sv.a = fields[3];
                sv.b = fields[4];
                sv.c = fields[5];
                sv.u = fields[6];
                sv.v = fields[7];
                if (n == 0) continue;
                float* w = weights + v * n;
                ByteReader::LoadF32s(w, p + 4 * kVertexFloats, n);
                sv.weights = w;
                // The list is made over the block in one exact-size
                // allocation, then moved into place over the (empty) default
                // one: the move keeps the block as its allocator and cannot
                // throw. NaN counts, -0.0 does not.
                std::pmr::vector<unsigned int> list(alloc);
                if (n <= kInlineSlots) {
                    std::size_t used = 0;
                    for (std::size_t k = 0; k < n; ++k) {  // no branch on the weights' values
                        slots[used] = static_cast<unsigned int>(k);
                        used += w[k] != 0.0f;
                    }
                    list = std::pmr::vector<unsigned int>(slots, slots + used, alloc);
                } else {
                    for (std::size_t k = 0; k < n; ++k)
                        if (w[k] != 0.0f) list.push_back(static_cast<unsigned int>(k));
                }
                sv.nonzeros.~vector();
                new (&sv.nonzeros) std::pmr::vector<unsigned int>(std::move(list));
            }
            surface.numVerts = static_cast<unsigned int>(vertexRoom);
        }
        if (vertexRoom < vertexCount) {
            endsEarly = "in the vertices of " + which + " (" + std::to_string(vertexRoom) + " of " +
                                       std::to_string(vertexCount) + " read)";
            break;
        }

        std::uint32_t faceCount = 0;
        if (!in.U32(faceCount)) {
            endsEarly = "before the face count of " + which;
            break;
        }
        // First pass: how far the face records go, and which of them are
        // whole and in range; then one array of faces and one of indices.
        std::size_t read = 0, kept = 0, keptIndices = 0;
        bool whole = true;
        {
            ByteReader scan = in;
            for (; read < faceCount; ++read) {
                std::uint32_t corners = 0;
                if (!scan.U32(corners) || corners > scan.Left() / 4) {
                    whole = false;
                    break;
                }
                const unsigned char* p = scan.Take(4 * static_cast<std::size_t>(corners));
                if (corners != 0 && ByteReader::Max32(p, corners) >= surface.numVerts) continue;
                ++kept;
                keptIndices += corners;
            }
        }
        droppedFaces += read - kept;
        if (kept != 0) surface.faces = new Face[kept];
        unsigned int* indices = nullptr;
        if (keptIndices != 0)
            indices = static_cast<unsigned int*>(block->allocate(keptIndices * sizeof(unsigned int), alignof(unsigned int)));
        for (std::size_t f = 0; f < read; ++f) {
            std::uint32_t corners = 0;
            in.U32(corners);
            const unsigned char* p = in.Take(4 * static_cast<std::size_t>(corners));
            if (corners != 0 && ByteReader::Max32(p, corners) >= surface.numVerts) continue;
            Face& face = surface.faces[surface.numFaces++];
            face.numIndices = corners;
            if (corners != 0) {
                face.indices = indices;
                if (corners == 3)
                    ByteReader::Load32s(indices, p, 3);  // triangles, the common case, copy inline
                else
                    ByteReader::Load32s(indices, p, corners);
                indices += corners;
            }
        }
        if (!whole) {
            endsEarly = "in the faces of " + which + " (" + std::to_string(read) + " of " +
                                       std::to_string(faceCount) + " read)";
            break;
        }
    }
    // One line per file, whatever went wrong.
    std::string dropped;
    if (droppedFaces != 0)
        dropped = "dropped " + std::to_string(droppedFaces) + " faces with a vertex index past their surface's vertices";
    if (!endsEarly.empty())
        SayEndsEarly(filename, endsEarly + (dropped.empty() ? "" : "; " + dropped));
    else if (!dropped.empty())
        Say(filename + ": " + dropped);
}

}  // namespace rv
