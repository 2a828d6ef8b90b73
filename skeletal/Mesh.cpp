// Reading a .rvm mesh.
//
// The reader works in this order:
//   1. The byte-order word is read, then the file's size is checked against
//      kMaxFileBytes; only a file of the mesh's mark and of at most that size
//      is read into memory whole, and parsed from there in one pass, by one
//      small reader per record: the influence slots, the surface count, then
//      surface by surface its name (and the texture callback), its vertices
//      and its faces.
//   2. Each reader checks its count against the bytes left before anything is
//      allocated or read for it, and cuts the count to the whole records that
//      are there. A reader that meets the end of the file before its record
//      is whole says where that was, and reading stops: everything read
//      completely until then is kept, and the counts say exactly that much.
//   3. Faces are checked one by one: a face with a vertex index not below its
//      surface's vertex count is dropped.
//   4. At most one line: where the file ended early, and how many faces were
//      dropped.
//
// Storage: nothing read is given an array or a vector of its own; with an
// allocation or two per vertex, loading would cost many times the read
// itself. The mesh's Block hands out the vertices with their weights and slot
// lists, and the faces with their indices, from a few large chunks, front to
// back, and frees them all at once: the vertices' and faces' destructors are
// not run, as nothing they would free lives anywhere but in the Block.

#include "skeletal/Mesh.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <new>

#include "skeletal/ByteReader.h"
#include "skeletal/FileFormats.h"

namespace rv {

// A bump allocator: room handed out front to back from large chunks, freed
// all at once with the Block. (std::pmr::monotonic_buffer_resource does the
// same, but the C++ library of Debian's Emscripten, which builds the game
// for browsers, has no <memory_resource>.)
class Mesh::Block {
public:
    // `chunkBytes`: the size of the first chunk; a later one is as large as
    // the request that needs it, or as the previous one.
    explicit Block(std::size_t chunkBytes) : nextChunk(chunkBytes) {}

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

// Reads one file into a mesh. Each record's reader returns false when the
// file ends before its record is whole, after putting in `endedAt` where.
class Mesh::Reader {
public:
    Reader(Mesh& mesh, const std::string& filename, const ByteReader::File& bytes)
        : mesh(mesh), filename(filename), in(bytes.bytes(), bytes.size) {}

    void Read(UserFunction* textureloader);

private:
    Mesh& mesh;
    const std::string& filename;
    ByteReader in;
    std::uint32_t surfaceCount = 0;  // as the file says
    std::size_t surfaceRoom = 0;     // surfaces the bytes after the count could hold
    std::string endedAt;             // where the file ended early, if it did
    std::size_t droppedFaces = 0;

    bool Mark();
    bool Influences();
    bool Surfaces();
    bool Name(std::uint32_t s, UserFunction* textureloader);
    bool Vertices(std::uint32_t s);
    bool Faces(std::uint32_t s);

    bool EndsEarly(const std::string& where) {
        endedAt = where;
        return false;
    }
    std::string SurfaceName(std::uint32_t s) const {
        return "surface " + std::to_string(s) + " of " + std::to_string(surfaceCount);
    }
    void Report() const;
};

void Mesh::Reader::Read(UserFunction* textureloader) {
    if (!Mark() || !Influences() || !Surfaces()) return Report();
    for (std::uint32_t s = 0; s < surfaceCount; ++s)
        if (!Name(s, textureloader) || !Vertices(s) || !Faces(s)) break;
    Report();
}

// The byte-order word, which ReadFile has already found to be the mesh's.
bool Mesh::Reader::Mark() {
    return in.Skip(kMarkBytes);
}

// The influence count and the bone of each slot.
bool Mesh::Reader::Influences() {
    std::uint32_t count = 0;
    if (!in.U32(count)) return EndsEarly("before its influence count");
    if (count > in.Left() / kU32Bytes) return EndsEarly("in its list of " + std::to_string(count) + " influences");
    if (count != 0) {
        mesh.influences = new unsigned int[count];
        ByteReader::Load32s(mesh.influences, in.Take(kU32Bytes * count), count);
    }
    mesh.numInfluence = count;
    return true;
}

// The surface count, and the surfaces' array for as many as the bytes left
// could hold.
bool Mesh::Reader::Surfaces() {
    if (!in.U32(surfaceCount)) return EndsEarly("before its surface count");
    surfaceRoom = std::min<std::size_t>(surfaceCount, in.Left() / kMinSurfaceBytes);
    if (surfaceRoom == 0) return surfaceCount == 0 || EndsEarly("before its first surface");
    mesh.surfaces = new Surface[surfaceRoom];
    // Vertices and faces take at most about twice their records' bytes (a
    // later chunk takes whatever does not fit; untouched room costs no memory).
    mesh.block = std::make_unique<Block>(2 * in.Left() + 4096);
    return true;
}

// A surface's texture name; the surface counts from here on, and the
// texture callback hears of it.
bool Mesh::Reader::Name(std::uint32_t s, UserFunction* textureloader) {
    std::uint32_t length = 0;
    if (s >= surfaceRoom || !in.U32(length)) return EndsEarly("before " + SurfaceName(s));
    if (length > in.Left()) return EndsEarly("in the texture name of " + SurfaceName(s));
    Surface& surface = mesh.surfaces[s];
    surface.texturename = new char[static_cast<std::size_t>(length) + 1];
    in.Bytes(surface.texturename, length);
    surface.texturename[length] = '\0';
    surface.nameLength = length;
    mesh.numSurfaces = s + 1;
    if (textureloader) (*textureloader)(std::string(surface.texturename), surface.userData);
    return true;
}

// A surface's vertex count and its vertex records, as many as are whole.
bool Mesh::Reader::Vertices(std::uint32_t s) {
    std::uint32_t count = 0;
    if (!in.U32(count)) return EndsEarly("before the vertex count of " + SurfaceName(s));
    const std::size_t n = mesh.numInfluence;
    const std::size_t recordBytes = VertexRecordBytes(n);
    const std::size_t room = std::min<std::size_t>(count, in.Left() / recordBytes);
    Surface& surface = mesh.surfaces[s];
    if (room != 0) {
        SuperVertex* verts = mesh.block->Take<SuperVertex>(room);
        float* weights = n != 0 ? mesh.block->Take<float>(room * n) : nullptr;
        unsigned int* slots = n != 0 ? mesh.block->Take<unsigned int>(room * n) : nullptr;  // room for every slot
        const unsigned char* p = in.Take(room * recordBytes);
        for (std::size_t v = 0; v < room; ++v, p += recordBytes) {
            SuperVertex* sv = ::new (static_cast<void*>(verts + v)) SuperVertex;
            sv->x = ByteReader::LoadF32(p);
            sv->y = ByteReader::LoadF32(p + 4);
            sv->z = ByteReader::LoadF32(p + 8);
            sv->a = ByteReader::LoadF32(p + 12);
            sv->b = ByteReader::LoadF32(p + 16);
            sv->c = ByteReader::LoadF32(p + 20);
            sv->u = ByteReader::LoadF32(p + 24);
            sv->v = ByteReader::LoadF32(p + 28);
            if (n == 0) continue;
            // nonzeros: the slots whose weight compares unequal to 0.0, that
            // is whose bits are not those of 0.0 or -0.0 (so NaN is listed).
            // Every slot is written, and kept by stepping past it.
            const unsigned int* listed = slots;
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint32_t bits = ByteReader::Load32(p + kVertexFixedBytes + kF32Bytes * k);
                std::memcpy(weights + k, &bits, sizeof bits);
                *slots = static_cast<unsigned int>(k);
                slots += (bits & 0x7FFFFFFFu) != 0;
            }
            sv->weights = weights;
            sv->nonzeros = SlotVector::View(listed, static_cast<std::size_t>(slots - listed));
            weights += n;
        }
        surface.superVerts = verts;
        surface.numVerts = static_cast<unsigned int>(room);
    }
    if (room < count)
        return EndsEarly("in the vertices of " + SurfaceName(s) + " (" + std::to_string(room) + " of " +
                         std::to_string(count) + " read)");
    return true;
}

// A surface's face count and its face records, as many as are whole; faces
// with an index past the surface's vertices are dropped, the others kept in
// file order.
bool Mesh::Reader::Faces(std::uint32_t s) {
    std::uint32_t count = 0;
    if (!in.U32(count)) return EndsEarly("before the face count of " + SurfaceName(s));
    // First the records that are whole, and the indices they hold.
    const unsigned char* p = in.Take(0);
    std::size_t whole = 0, corners = 0;
    for (std::uint32_t n = 0; whole < count; ++whole, corners += n) {
        if (!in.U32(n) || n > in.Left() / kU32Bytes) break;
        in.Take(kU32Bytes * n);
    }
    // Then the faces, built from them.
    Surface& surface = mesh.surfaces[s];
    std::size_t kept = 0;
    if (whole != 0) {
        Face* faces = mesh.block->Take<Face>(whole);
        unsigned int* indices = mesh.block->Take<unsigned int>(corners);
        for (std::size_t f = 0; f < whole; ++f) {
            const std::uint32_t n = ByteReader::Load32(p);
            p += kU32Bytes;
            std::uint32_t highest = 0;
            for (std::uint32_t i = 0; i < n; ++i, p += kU32Bytes) {
                indices[i] = ByteReader::Load32(p);
                highest = std::max(highest, indices[i]);
            }
            if (n != 0 && highest >= surface.numVerts) continue;  // dropped: the next face's indices go there
            Face* face = ::new (static_cast<void*>(faces + kept++)) Face;
            face->numIndices = n;
            face->indices = n != 0 ? indices : nullptr;
            indices += n;
        }
        if (kept != 0) surface.faces = faces;
    }
    surface.numFaces = static_cast<unsigned int>(kept);
    droppedFaces += whole - kept;
    if (whole < count)
        return EndsEarly("in the faces of " + SurfaceName(s) + " (" + std::to_string(whole) + " of " +
                         std::to_string(count) + " read)");
    return true;
}

// One line per file, whatever went wrong.
void Mesh::Reader::Report() const {
    std::string dropped;
    if (droppedFaces != 0)
        dropped = "dropped " + std::to_string(droppedFaces) + " faces with a vertex index past their surface's vertices";
    if (!endedAt.empty())
        std::cout << filename << ": file ends early, " << endedAt << (dropped.empty() ? "" : "; " + dropped)
                  << "; the rest is left out" << std::endl;
    else if (!dropped.empty())
        std::cout << filename << ": " << dropped << std::endl;
}

Mesh::Mesh() : numInfluence(0), influences(nullptr), numSurfaces(0), surfaces(nullptr) {}

Mesh::Mesh(std::string filename, UserFunction* textureloader)
    : numInfluence(0), influences(nullptr), numSurfaces(0), surfaces(nullptr) {
    ByteReader::File bytes;
    switch (ByteReader::ReadFile(filename, kMeshMark, kMaxFileBytes, bytes)) {
    case ByteReader::Found::CannotOpen:
        // The wording of this message is part of the game's fixed output.
        std::cout << "Could not open the file, " << filename << std::endl;
        throw 1;
    case ByteReader::Found::OtherMark:
        // The wording of both stdout messages is part of the game's fixed
        // output; the line on stderr names the file.
        if (bytes.mark == kMeshMarkSwapped) {
            std::cout << "File format has wrong byte order. (I'll run a converter here later)" << std::endl;
            std::cerr << filename << ": a mesh written big-endian (it starts with the bytes 00 FF), which is not read"
                      << std::endl;
        } else {
            std::cout << "Not rvm format" << std::endl;
            std::cerr << filename << ": not a mesh file (a mesh starts with the bytes FF 00)" << std::endl;
        }
        return;
    case ByteReader::Found::TooLarge:
        std::cerr << filename << ": " << bytes.fileSize << " bytes, more than the " << kMaxFileBytes
                  << " a mesh file may hold; not read" << std::endl;
        return;
    case ByteReader::Found::Read:
        break;
    }
    try {
        Reader(*this, filename, bytes).Read(textureloader);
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

}  // namespace rv
