// Reading a .rvm mesh.
//
// The reader works in this order:
//   1. The whole file is read into memory (its first bytes, then one read of
//      the rest into an uninitialised buffer) and parsed from there in one
//      pass. The first bytes decide where in the buffer the file goes: so
//      that the first surface's records lie on 4-byte boundaries.
//   2. The byte-order word, the influence count and the influence slots.
//   3. The surface count, cut to what the bytes left could hold (12 bytes per
//      surface at least), and the surfaces' array.
//   4. Surface by surface, in file order:
//      a. the name, then the texture callback;
//      b. the vertex count, cut to the whole vertex records left; then one
//         loop over exactly that many records, without further checks;
//      c. the face count, cut to the smallest records (4 bytes) left; then one
//         walk over the face records that checks each record's length against
//         the bytes left and its indices against the surface's vertex count
//         (runs of triangles a block at a time).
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
// indices stay: in their records when these lie on 4-byte boundaries (the
// first surface's always do, later ones' when the names before them keep
// them there), otherwise moved to the front of their sections. It hands out
// the vertices and the faces from a few large chunks and frees everything at
// once: the vertices' and faces' destructors are not run, as nothing they
// would free lives anywhere but in the Block. A vertex's nonzeros is a view:
// with up to 8 influence slots, of a constant table that has a row for every
// set of slots; with more, of slots listed in the Block.
//
// Loading is bound by memory traffic: the file is copied in once, and each
// vertex and face is written once, front to back.

#include "Mesh.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <new>

#include "ByteReader.h"
#include "FileFormats.h"

namespace rv {

// Everything the reader places in the surfaces.
//   image: the file's bytes. The weights and face indices stay there, in
//     place or moved to the front of their section (to a 4-byte boundary;
//     writing never overtakes reading, as the records are longer than what
//     they keep), so they cost no memory and no cache lines of their own.
//   chunks: the vertices, the faces and long slot lists, handed out front to
//     back; all chunks go with the Block.
class Mesh::Block {
public:
    // `chunkBytes`: the size of the first chunk; a later one is as large as
    // the request that needs it, or as the previous one.
    Block(std::unique_ptr<unsigned char[]> bytes, std::size_t chunkBytes)
        : image(std::move(bytes)), nextChunk(chunkBytes) {}

    ~Block() {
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

// A vertex at `at` with the fields of the record at p and the given weights
// and slots.
inline SuperVertex* MakeVertex(void* at, const unsigned char* p, float* weights, SlotVector&& slots) {
    float fields[kVertexFloats];
    ByteReader::LoadF32s(fields, p, kVertexFloats);
    SuperVertex* sv = ::new (at) SuperVertex;
    sv->x = fields[0];
    sv->y = fields[1];
    sv->z = fields[2];
    sv->a = fields[3];
    sv->b = fields[4];
    sv->c = fields[5];
    sv->u = fields[6];
    sv->v = fields[7];
    sv->weights = weights;
    sv->nonzeros = std::move(slots);
    return sv;
}

// The file is little-endian: only on such a machine can its fields be used
// where they lie.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const bool kSameByteOrder = true;
#else
const bool kSameByteOrder = false;
#endif

// Where a surface's weights or indices go: left in their records (InPlace,
// when the records lie on a 4-byte boundary), or else moved to `to`, which is
// at or before the first of them, so that one never lands on a later record.
// Each record is read whole before anything is written.

// Builds `count` vertices at `out` from the whole vertex records at `p`, with
// 0 < Slots <= 8 influence slots each; each vertex's slots are a row of
// kSlotLists.
template <std::size_t Slots, bool InPlace>
void ReadVertices(unsigned char* p, std::size_t count, SuperVertex* out, float* to) {
    static_assert(Slots > 0 && Slots <= kMaxUnrolledSlots, "a row of kSlotLists per set of slots");
    const std::size_t stride = 4 * (kVertexFloats + Slots);
    for (std::size_t v = 0; v < count; ++v, p += stride) {
        unsigned char* weightBytes = p + 4 * kVertexFloats;
        unsigned int set = 0;
#pragma GCC unroll 8
        for (std::size_t k = 0; k < Slots; ++k)  // no branch on the weights' values
            set |= static_cast<unsigned int>(Listed(weightBytes + 4 * k)) << k;
        const unsigned int* slots = kSlotLists.list[set];
        if (InPlace) {
            MakeVertex(out + v, p, reinterpret_cast<float*>(weightBytes),
                       SlotVector::View(slots, kSlotLists.count[set]));
        } else {
            float w[Slots];
            ByteReader::LoadF32s(w, weightBytes, Slots);
            MakeVertex(out + v, p, to, SlotVector::View(slots, kSlotLists.count[set]));
            std::memcpy(to, w, sizeof w);
            to += Slots;
        }
    }
}

// How many slots the `count` vertex records at p, with n slots each, list.
std::size_t CountListed(const unsigned char* p, std::size_t count, std::size_t n) {
    std::size_t listed = 0;
    for (std::size_t v = 0; v < count; ++v, p += 4 * (kVertexFloats + n))
        for (std::size_t k = 0; k < n; ++k) listed += Listed(p + 4 * (kVertexFloats + k));
    return listed;
}

// The same for any n > 0; the slots are listed at `lists`, which has room for
// CountListed of the records; `to` is null for weights left in place.
void ReadManySlotVertices(unsigned char* p, std::size_t count, std::size_t n, SuperVertex* out, float* to,
                          unsigned int* lists) {
    const std::size_t stride = 4 * (kVertexFloats + n);
    for (std::size_t v = 0; v < count; ++v, p += stride) {
        unsigned char* weightBytes = p + 4 * kVertexFloats;
        unsigned int* const slots = lists;
        for (std::size_t k = 0; k < n; ++k)
            if (Listed(weightBytes + 4 * k)) *lists++ = static_cast<unsigned int>(k);
        const std::size_t listed = static_cast<std::size_t>(lists - slots);
        if (!to) {
            MakeVertex(out + v, p, reinterpret_cast<float*>(weightBytes), SlotVector::View(slots, listed));
        } else {
            MakeVertex(out + v, p, to, SlotVector::View(slots, listed));
            ByteReader::MoveF32s(to, weightBytes, n);
            to += n;
        }
    }
}

typedef void (*VertexReader)(unsigned char*, std::size_t, SuperVertex*, float*);

// The reader for 1 to 8 slots.
VertexReader VertexReaderFor(std::size_t n, bool inPlace) {
    static const VertexReader moving[kMaxUnrolledSlots + 1] = {
        nullptr,
        ReadVertices<1, false>,
        ReadVertices<2, false>,
        ReadVertices<3, false>,
        ReadVertices<4, false>,
        ReadVertices<5, false>,
        ReadVertices<6, false>,
        ReadVertices<7, false>,
        ReadVertices<8, false>};
    static const VertexReader leaving[kMaxUnrolledSlots + 1] = {
        nullptr,
        ReadVertices<1, true>,
        ReadVertices<2, true>,
        ReadVertices<3, true>,
        ReadVertices<4, true>,
        ReadVertices<5, true>,
        ReadVertices<6, true>,
        ReadVertices<7, true>,
        ReadVertices<8, true>};
    return inPlace ? leaving[n] : moving[n];
}

// Vertices of a mesh without influence slots: no weights, no nonzeros.
void ReadPlainVertices(const unsigned char* p, std::size_t count, SuperVertex* out) {
    for (std::size_t v = 0; v < count; ++v, p += 4 * kVertexFloats) MakeVertex(out + v, p, nullptr, SlotVector());
}

// What a walk over face records found.
struct FaceWalk {
    std::size_t walked = 0;  // records that were whole
    std::size_t kept = 0;    // of them, faces whose indices are all below the vertex count
    bool whole = true;       // false when a record was cut by the end of the file
    const unsigned char* end = nullptr;  // where the walk stopped
};

const std::size_t kTriangleBlock = 256;  // 16-byte records checked at a time (4 KB)

// True when the n 16-byte records at p are all triangles with their indices
// below numVerts. One pass without branches, so it runs at the speed of
// reading: a record r is good when every lane of r - {3, 0, 0, 0} is below
// {1, numVerts, numVerts, numVerts}, unsigned.
bool AllGoodTriangles(const unsigned char* p, std::size_t n, unsigned int numVerts) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    typedef std::uint32_t Record __attribute__((vector_size(16)));
    const Record shift = {3, 0, 0, 0};
    const Record bound = {1, numVerts, numVerts, numVerts};
    Record bad = {0, 0, 0, 0};
    for (std::size_t t = 0; t < n; ++t, p += 16) {
        Record r;
        std::memcpy(&r, p, sizeof r);
        bad |= (Record)(r - shift >= bound);
    }
    return (bad[0] | bad[1] | bad[2] | bad[3]) == 0;
#else
    std::uint32_t bad = 0;
    for (std::size_t t = 0; t < n; ++t, p += 16)
        bad |= (ByteReader::Load32(p) ^ 3u) | (ByteReader::Load32(p + 4) >= numVerts) |
               (ByteReader::Load32(p + 8) >= numVerts) | (ByteReader::Load32(p + 12) >= numVerts);
    return bad == 0;
#endif
}

// Builds the n triangles of the 16-byte records at p at `faces`, their
// indices in place or moved to `to`; the records must all be good triangles.
template <bool InPlace>
void BuildTriangles(unsigned char* p, std::size_t n, Face* faces, unsigned int* to) {
    for (std::size_t t = 0; t < n; ++t, p += 16) {
        Face* face = ::new (static_cast<void*>(faces + t)) Face;
        face->numIndices = 3;
        if (InPlace) {
            face->indices = reinterpret_cast<unsigned int*>(p + 4);
        } else {
            const std::uint32_t i0 = ByteReader::Load32(p + 4), i1 = ByteReader::Load32(p + 8),
                                i2 = ByteReader::Load32(p + 12);
            to[0] = i0;
            to[1] = i1;
            to[2] = i2;
            face->indices = to;
            to += 3;
        }
    }
}

// Walks up to `count` face records from `p` (not past `end`), building the
// faces whose indices are all below `numVerts` at `faces` (room for `count`),
// their indices in place or moved to `to`.
//
// Blocks of triangles whose indices are all good, the common case, are
// checked in one pass and built in another; any other block is walked
// record by record, each record's length checked against the bytes left and
// its indices against numVerts.
template <bool InPlace>
FaceWalk ReadFaces(unsigned char* p, const unsigned char* end, std::size_t count, unsigned int numVerts,
                   Face* faces, unsigned int* to) {
    Face* next = faces;  // where the next kept face goes
    std::size_t walked = 0;
    bool whole = true;
    while (walked < count && whole) {
        const std::size_t block =
            std::min(std::min(count - walked, kTriangleBlock), static_cast<std::size_t>(end - p) / 16);
        if (block != 0 && AllGoodTriangles(p, block, numVerts)) {
            BuildTriangles<InPlace>(p, block, next, to);
            p += 16 * block;
            walked += block;
            next += block;
            if (!InPlace) to += 3 * block;
            continue;
        }
        // Record by record, as many as a block (at least one).
        const std::size_t stop = walked + std::max<std::size_t>(block, 1);
        for (; walked < stop; ++walked) {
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
            unsigned char* at = p + 4;
            if (corners == 0 || ByteReader::Max32(at, corners) < numVerts) {
                Face* face = ::new (static_cast<void*>(next++)) Face;
                face->numIndices = corners;
                if (corners != 0 && InPlace) {
                    face->indices = reinterpret_cast<unsigned int*>(at);
                } else if (corners != 0) {
                    ByteReader::Move32s(to, at, corners);
                    face->indices = to;
                    to += corners;
                }
            }
            p = at + 4 * static_cast<std::size_t>(corners);
        }
    }
    FaceWalk walk;
    walk.walked = walked;
    walk.kept = static_cast<std::size_t>(next - faces);
    walk.whole = whole;
    walk.end = p;
    return walk;
}

// Whether fields from p on can be used where they lie.
bool UsableInPlace(const unsigned char* p) {
    return kSameByteOrder && reinterpret_cast<std::uintptr_t>(p) % 4 == 0;
}

// Where a mesh file's bytes go so that its first surface's vertex count, and
// all the fields after it up to the next surface's name, lie on 4-byte
// boundaries. (Bytes 2 to 5 hold N, the surface's name length follows N
// slots and the surface count.)
std::size_t PlaceMesh(const unsigned char* head, std::size_t size) {
    if (size < 6) return 0;
    const std::uint64_t nameLengthAt = 10 + 4 * static_cast<std::uint64_t>(ByteReader::Load32(head + 2));
    if (nameLengthAt + 4 > size) return 0;
    const std::uint64_t countAt = nameLengthAt + 4 + ByteReader::Load32(head + nameLengthAt);
    return static_cast<std::size_t>((4 - countAt % 4) % 4);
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
    if (!ByteReader::ReadFile(filename, bytes, PlaceMesh)) {
        std::cout << "Could not open the file, " << filename << std::endl;
        throw 1;
    }
    ByteReader in(bytes.bytes(), bytes.size);

    std::uint16_t mark = 0;
    if (!in.U16(mark) || mark != kMeshMark) {
        if (mark == kMeshMarkSwapped)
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
    // Vertices and faces take at most about twice their records' bytes (a
    // later chunk takes whatever does not fit; untouched room costs no memory).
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
            unsigned char* records = block->Writable(in.Take(vertexRoom * vertexBytes));
            const bool inPlace = UsableInPlace(records);
            float* to = inPlace ? nullptr : reinterpret_cast<float*>(AlignedAtOrAfter(records));
            if (n == 0) {
                ReadPlainVertices(records, vertexRoom, verts);
            } else if (n <= kMaxUnrolledSlots) {
                VertexReaderFor(n, inPlace)(records, vertexRoom, verts, to);
            } else {
                unsigned int* lists = block->Take<unsigned int>(CountListed(records, vertexRoom, n));
                ReadManySlotVertices(records, vertexRoom, n, verts, to, lists);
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
            unsigned char* records = block->Writable(in.Take(0));
            const unsigned char* end = records + in.Left();
            if (UsableInPlace(records))
                walk = ReadFaces<true>(records, end, faceRoom, surface.numVerts, faces, nullptr);
            else
                walk = ReadFaces<false>(records, end, faceRoom, surface.numVerts, faces,
                                        reinterpret_cast<unsigned int*>(AlignedAtOrAfter(records)));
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
