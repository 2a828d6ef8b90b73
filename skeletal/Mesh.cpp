// Reading a .rvm mesh.
//
// The reader works in this order:
//   1. The whole file is read into memory (one read of its size into an
//      uninitialised buffer) and parsed from there in one pass.
//   2. The byte-order word, the influence count and the influence slots.
//   3. The surface count, cut to what the bytes left could hold (12 bytes per
//      surface at least), and the surfaces' array.
//   4. Surface by surface, in file order:
//      a. the name, then the texture callback;
//      b. the vertex count, cut to the whole vertex records left; then one
//         loop over exactly that many records, without further checks;
//      c. the face count, cut to the smallest records (4 bytes) left; then one
//         walk over the face records that checks each record's length against
//         the bytes left and its indices against the surface's vertex count.
//   5. At most one line: where the file ended early, and how many faces were
//      dropped.
// So every count is checked before anything is allocated or read for it, and
// the loops that follow read the buffer unchecked. Parsing stops at the first
// record that is not whole; everything read completely until then is kept
// and the counts say exactly that much.
//
// Storage: nothing read is given an array or a vector of its own; with an
// allocation or two per vertex, loading would cost many times the read
// itself. The mesh's Block keeps the file's bytes, where the weights and face
// indices stay (moved to the front of their sections), and hands out the
// vertices, the faces and the nonzeros lists from a few large chunks. It is
// the memory resource of every nonzeros list and frees everything at once:
// the vertices' and faces' destructors are not run, as nothing they would
// free lives anywhere but in the Block.

#include "Mesh.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory_resource>
#include <new>

#include "ByteReader.h"

namespace rv {

// Everything the reader places in the surfaces.
//   image: the file's bytes. The weights and face indices stay there: each is
//     moved to the front of its section (to a 4-byte boundary; writing never
//     overtakes reading, as the records are longer than what they keep), so
//     they cost no memory and no cache lines of their own.
//   chunks: the vertices, the faces and the nonzeros lists, handed out front
//     to back. The Block is the memory resource of every list; giving back is
//     a no-op, all chunks go with the Block.
class Mesh::Block final : public std::pmr::memory_resource {
public:
    // `chunkBytes`: the size of the first chunk; a later one is as large as
    // the request that needs it, or as the previous one.
    Block(std::unique_ptr<unsigned char[]> bytes, std::size_t chunkBytes)
        : image(std::move(bytes)), nextChunk(chunkBytes) {}

    ~Block() override {
        while (chunks) {
            Chunk* c = chunks;
            chunks = c->next;
            ::operator delete(c);
        }
    }

    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // Uninitialised room for count objects of T.
    template <class T>
    T* Take(std::size_t count) {
        if (count > SIZE_MAX / sizeof(T) - alignof(T)) throw std::bad_alloc();
        return static_cast<T*>(Bump(count * sizeof(T), alignof(T)));
    }

    // The image's byte at p, for writing.
    unsigned char* Writable(const unsigned char* p) { return image.get() + (p - image.get()); }

private:
    struct alignas(std::max_align_t) Chunk {
        Chunk* next;
    };

    void* Bump(std::size_t bytes, std::size_t align) {
        const std::size_t pad = static_cast<std::size_t>(-reinterpret_cast<std::uintptr_t>(cur)) & (align - 1);
        if (static_cast<std::size_t>(limit - cur) < pad + bytes) return BumpNewChunk(bytes, align);
        void* p = cur + pad;
        cur += pad + bytes;
        return p;
    }

    void* BumpNewChunk(std::size_t bytes, std::size_t align);

    void* do_allocate(std::size_t bytes, std::size_t align) override { return Bump(bytes, align); }
    void do_deallocate(void*, std::size_t, std::size_t) override {}  // freed with the Block
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::unique_ptr<unsigned char[]> image;
    std::size_t nextChunk;
    Chunk* chunks = nullptr;
    unsigned char* cur = nullptr;
    unsigned char* limit = nullptr;
};

void* Mesh::Block::BumpNewChunk(std::size_t bytes, std::size_t align) {
    if (bytes > SIZE_MAX / 2 - align - sizeof(Chunk)) throw std::bad_alloc();
    const std::size_t size = std::max(bytes + align, nextChunk);
    Chunk* c = static_cast<Chunk*>(::operator new(sizeof(Chunk) + size));
    c->next = chunks;
    chunks = c;
    cur = reinterpret_cast<unsigned char*>(c + 1);
    limit = cur + size;
    nextChunk = size;
    return Bump(bytes, align);
}

namespace {

const std::size_t kVertexFloats = 8;      // x y z a b c u v
const std::size_t kMinSurfaceBytes = 12;  // nameLength, numVerts, numFaces
const std::size_t kMaxUnrolledSlots = 8;  // influence counts with a loop of their own

void Say(const std::string& line) {
    std::cout << line << std::endl;
}

void SayEndsEarly(const std::string& filename, const std::string& where) {
    Say(filename + ": file ends early, " + where);
}

std::string SurfaceName(std::uint32_t s, std::uint32_t count) {
    return "surface " + std::to_string(s) + " of " + std::to_string(count);
}

// For each set of up to 8 influence slots (bit k stands for slot k), its
// slots in ascending order; the rest of the row is 0.
struct SlotLists {
    unsigned int list[1 << kMaxUnrolledSlots][kMaxUnrolledSlots];
    unsigned char count[1 << kMaxUnrolledSlots];  // how many slots the set has
};

constexpr SlotLists MakeSlotLists() {
    SlotLists t{};
    for (unsigned int set = 0; set < (1u << kMaxUnrolledSlots); ++set) {
        unsigned int used = 0;
        for (unsigned int k = 0; k < kMaxUnrolledSlots; ++k)
            if (set & (1u << k)) t.list[set][used++] = k;
        t.count[set] = static_cast<unsigned char>(used);
    }
    return t;
}

constexpr SlotLists kSlotLists = MakeSlotLists();

// A weight is listed unless its bits are those of 0.0 or -0.0: so NaN, which
// compares unequal to 0.0, is listed.
inline bool Listed(const unsigned char* weight) {
    return (ByteReader::Load32(weight) & 0x7FFFFFFFu) != 0;
}

inline void SetFields(SuperVertex* sv, const float* fields) {
    sv->x = fields[0];
    sv->y = fields[1];
    sv->z = fields[2];
    sv->a = fields[3];
    sv->b = fields[4];
    sv->c = fields[5];
    sv->u = fields[6];
    sv->v = fields[7];
}

// Builds `count` vertices at `out` from the whole vertex records at `p`, with
// n > 0 influence slots each (Slots: n when known at compile time, or 0).
// The weights are moved to `weights`, which is at or before the first
// record's weights (so a record's weights never land on a later record);
// the lists are allocated from `lists`.
template <std::size_t Slots>
void ReadVertices(const unsigned char* p, std::size_t count, std::size_t n, SuperVertex* out, float* weights,
                  std::pmr::memory_resource* lists) {
    if (Slots != 0) n = Slots;
    const std::size_t stride = 4 * (kVertexFloats + n);
    SuperVertex* const last = out + count;
    for (SuperVertex* at = out; at != last; ++at, p += stride, weights += n) {
        const unsigned char* weightBytes = p + 4 * kVertexFloats;
        SuperVertex* sv;
        if (Slots != 0) {
            unsigned int set = 0;
#pragma GCC unroll 8
            for (std::size_t k = 0; k < Slots; ++k)  // no branch on the weights' values
                set |= static_cast<unsigned int>(Listed(weightBytes + 4 * k)) << k;
            // Made at full length from the table (a copy of constant
            // length), then cut to size.
            const unsigned int* slots = kSlotLists.list[set];
            std::pmr::vector<unsigned int> list(slots, slots + Slots, lists);
            list.resize(std::min<std::size_t>(kSlotLists.count[set], Slots));  // never grows
            sv = ::new (static_cast<void*>(at)) SuperVertex(std::move(list));
        } else {
            std::pmr::vector<unsigned int> list(lists);
            std::size_t used = 0;
            for (std::size_t k = 0; k < n; ++k) used += Listed(weightBytes + 4 * k);
            list.reserve(used);
            for (std::size_t k = 0; k < n; ++k)
                if (Listed(weightBytes + 4 * k)) list.push_back(static_cast<unsigned int>(k));
            sv = ::new (static_cast<void*>(at)) SuperVertex(std::move(list));
        }
        // The list's allocation done, the record is copied out (the
        // weights may land on its own bytes, so they are moved last).
        float fields[kVertexFloats];
        ByteReader::LoadF32s(fields, p, kVertexFloats);
        SetFields(sv, fields);
        ByteReader::MoveF32s(weights, weightBytes, n);
        sv->weights = weights;
    }
}

typedef void (*VertexReader)(const unsigned char*, std::size_t, std::size_t, SuperVertex*, float*,
                             std::pmr::memory_resource*);

VertexReader VertexReaderFor(std::size_t n) {
    static const VertexReader unrolled[kMaxUnrolledSlots + 1] = {
        ReadVertices<0>, ReadVertices<1>, ReadVertices<2>, ReadVertices<3>, ReadVertices<4>,
        ReadVertices<5>, ReadVertices<6>, ReadVertices<7>, ReadVertices<8>};
    return n <= kMaxUnrolledSlots ? unrolled[n] : ReadVertices<0>;
}

// Vertices of a mesh without influence slots: no weights, no nonzeros.
void ReadPlainVertices(const unsigned char* p, std::size_t count, SuperVertex* out,
                       std::pmr::memory_resource* lists) {
    for (std::size_t v = 0; v < count; ++v, p += 4 * kVertexFloats) {
        float fields[kVertexFloats];
        ByteReader::LoadF32s(fields, p, kVertexFloats);
        SetFields(::new (static_cast<void*>(out + v)) SuperVertex(lists), fields);
    }
}

// What a walk over face records found.
struct FaceWalk {
    std::size_t walked = 0;  // records that were whole
    std::size_t kept = 0;    // of them, faces whose indices are all below the vertex count
    bool whole = true;       // false when a record was cut by the end of the file
    const unsigned char* end = nullptr;  // where the walk stopped
};

// Walks up to `count` face records from `p` (not past `end`), building the
// faces whose indices are all below `numVerts` at `faces` (room for `count`)
// and moving their indices to `indices`, which is at or before the first
// record's indices.
FaceWalk ReadFaces(const unsigned char* p, const unsigned char* end, std::size_t count, unsigned int numVerts,
                   Face* faces, unsigned int* indices) {
    Face* next = faces;  // where the next kept face goes
    std::size_t walked = 0;
    bool whole = true;
    while (walked < count) {
        // A run of triangles, the common case, as far as whole 16-byte
        // records can go. The next record's place does not wait for this
        // one's corner count to be loaded: the test on it is a branch the
        // processor predicts.
        const unsigned char* const start = p;
        const unsigned char* const runEnd =
            p + 16 * std::min<std::size_t>(count - walked, static_cast<std::size_t>(end - p) / 16);
        for (; p != runEnd && ByteReader::Load32(p) == 3; p += 16) {
            const std::uint32_t i0 = ByteReader::Load32(p + 4), i1 = ByteReader::Load32(p + 8),
                                i2 = ByteReader::Load32(p + 12);
            indices[0] = i0;
            indices[1] = i1;
            indices[2] = i2;
            // Built whatever its indices; a dropped face is overwritten by the next.
            Face* face = ::new (static_cast<void*>(next)) Face;
            face->numIndices = 3;
            face->indices = indices;
            const std::size_t inRange = std::max(std::max(i0, i1), i2) < numVerts;
            next += inRange;
            indices += 3 * inRange;
        }
        walked += static_cast<std::size_t>(p - start) / 16;
        if (walked == count) break;
        // Any other record: its length checked against the bytes left.
        const std::size_t left = static_cast<std::size_t>(end - p);
        if (left < 4) {
            whole = false;
            break;
        }
        const std::uint32_t corners = ByteReader::Load32(p);
        if (corners > (left - 4) / 4) {
            whole = false;
            break;
        }
        const unsigned char* at = p + 4;
        std::uint32_t highest = 0;
        for (std::uint32_t i = 0; i < corners; ++i) highest = std::max(highest, ByteReader::Load32(at + 4 * i));
        if (corners != 0) ByteReader::Move32s(indices, at, corners);
        Face* face = ::new (static_cast<void*>(next)) Face;
        face->numIndices = corners;
        if (corners != 0) face->indices = indices;
        const bool inRange = corners == 0 || highest < numVerts;
        next += inRange;
        indices += inRange ? corners : 0;
        p = at + 4 * static_cast<std::size_t>(corners);
        ++walked;
    }
    FaceWalk walk;
    walk.walked = walked;
    walk.kept = static_cast<std::size_t>(next - faces);
    walk.whole = whole;
    walk.end = p;
    return walk;
}

// The first 4-byte boundary at or after p.
unsigned char* AlignedAtOrAfter(unsigned char* p) {
    return p + (static_cast<std::size_t>(-reinterpret_cast<std::uintptr_t>(p)) & 3u);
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
        // The vertices and faces of a read mesh live in the block: the
        // surfaces must not free them.
        for (unsigned int s = 0; s < numSurfaces; ++s) {
            surfaces[s].superVerts = nullptr;
            surfaces[s].faces = nullptr;
        }
    }
    delete[] influences;
    delete[] surfaces;
    block.reset();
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
        ByteReader::Load32s(influences, in.Take(4 * static_cast<std::size_t>(count)), count);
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
    // Vertices, faces and lists take about twice their records' bytes.
    block = std::make_unique<Block>(std::move(bytes.data), 2 * in.Left() + 4096);

    std::size_t droppedFaces = 0;
    std::string endsEarly;  // where the file ended, if it did
    for (std::uint32_t s = 0; s < surfaceCount; ++s) {
        std::uint32_t nameLength = 0;
        if (s >= surfaceRoom || !in.U32(nameLength)) {
            endsEarly = "before " + SurfaceName(s, surfaceCount);
            break;
        }
        if (nameLength > in.Left()) {
            endsEarly = "in the texture name of " + SurfaceName(s, surfaceCount);
            break;
        }
        Surface& surface = surfaces[s];
        surface.texturename = new char[static_cast<std::size_t>(nameLength) + 1];
        in.Bytes(surface.texturename, nameLength);
        surface.texturename[nameLength] = '\0';
        surface.nameLength = nameLength;
        numSurfaces = s + 1;
        if (textureloader) (*textureloader)(std::string(surface.texturename), surface.userData);

        // Vertices: the count cut to the whole records left, then one loop.
        std::uint32_t vertexCount = 0;
        if (!in.U32(vertexCount)) {
            endsEarly = "before the vertex count of " + SurfaceName(s, surfaceCount);
            break;
        }
        const std::size_t vertexRoom = std::min<std::size_t>(vertexCount, in.Left() / vertexBytes);
        if (vertexRoom != 0) {
            SuperVertex* verts = block->Take<SuperVertex>(vertexRoom);
            const unsigned char* records = in.Take(vertexRoom * vertexBytes);
            if (n == 0) {
                ReadPlainVertices(records, vertexRoom, verts, block.get());
            } else {
                float* weights = reinterpret_cast<float*>(AlignedAtOrAfter(block->Writable(records)));
                VertexReaderFor(n)(records, vertexRoom, n, verts, weights, block.get());
            }
            surface.superVerts = verts;
            surface.numVerts = static_cast<unsigned int>(vertexRoom);
        }
        if (vertexRoom < vertexCount) {
            endsEarly = "in the vertices of " + SurfaceName(s, surfaceCount) + " (" + std::to_string(vertexRoom) +
                        " of " + std::to_string(vertexCount) + " read)";
            break;
        }

        // Faces: the count cut to the smallest records left, then one walk.
        std::uint32_t faceCount = 0;
        if (!in.U32(faceCount)) {
            endsEarly = "before the face count of " + SurfaceName(s, surfaceCount);
            break;
        }
        const std::size_t faceRoom = std::min<std::size_t>(faceCount, in.Left() / 4);
        FaceWalk walk;
        if (faceRoom != 0) {
            Face* faces = block->Take<Face>(faceRoom);
            const unsigned char* records = in.Take(0);
            unsigned int* indices = reinterpret_cast<unsigned int*>(AlignedAtOrAfter(block->Writable(records)));
            walk = ReadFaces(records, records + in.Left(), faceRoom, surface.numVerts, faces, indices);
            in.Take(static_cast<std::size_t>(walk.end - records));
            if (walk.kept != 0) surface.faces = faces;
            surface.numFaces = static_cast<unsigned int>(walk.kept);
            droppedFaces += walk.walked - walk.kept;
        }
        if (!walk.whole || walk.walked < faceCount) {
            endsEarly = "in the faces of " + SurfaceName(s, surfaceCount) + " (" + std::to_string(walk.walked) +
                        " of " + std::to_string(faceCount) + " read)";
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
