#ifndef VELMORAK_SKELETAL_MESH_H
#define VELMORAK_SKELETAL_MESH_H

#include <memory>
#include <string>

#include "skeletal/Surface.h"
#include "skeletal/UserFunction.h"

namespace rv {

// A skinned mesh in its bind pose, read from a .rvm file.
//
// The file (all little-endian, no padding):
//   u16 0x00FF, u32 numInfluence N, N x u32 bone of each influence slot,
//   u32 numSurfaces, then per surface:
//     u32 nameLength, the name bytes, u32 numVerts,
//     per vertex 8 x f32 (x y z a b c u v) and N x f32 weights,
//     u32 numFaces, per face u32 numIndices and that many u32 vertex indices.
//
// What the reader accepts and what it does with the rest:
//   - a file that cannot be opened: "Could not open the file, <name>" on
//     standard output, then it throws the int 1;
//   - first bytes 00 FF: the byte-order message; anything else but FF 00
//     (including a file shorter than two bytes): "Not rvm format", both on
//     standard output, and one line naming the file on standard error. The
//     mesh stays empty; nothing is thrown;
//   - a file larger than kMaxFileBytes (FileFormats.h) is not read past its
//     first two bytes, and nothing is allocated for it: one line naming the
//     file and its size on standard error, and the mesh stays empty;
//   - the rest of the file is read into memory and every count is trusted
//     only as far as the bytes left can hold it. A file that ends early keeps
//     exactly what was read completely (a surface whose name was cut is
//     dropped; vertices and faces are counted as far as they are whole) and
//     the reader prints one line naming the file and where it ended, and
//     that the rest is left out;
//   - a face with a vertex index not below its surface's numVerts is dropped,
//     with one line per file saying how many were; so every face of a mesh
//     can be drawn without checking its indices;
//   - influence bone numbers are kept as read: the skeleton they refer to is
//     only known when the mesh meets its animations (Model checks them there).
//   - bytes after the last face of the last surface are ignored.
//
// Memory: the vertices and faces read from the file, with their weights,
// indices and slot lists, live in storage owned by the mesh (a few large
// chunks), so loading costs a handful of allocations rather than several per
// vertex, and freeing the mesh releases the chunks without visiting each
// vertex. Each vertex's nonzeros is a view of slots the mesh keeps there. A
// mesh made by Mesh() and scaleto owns its arrays the plain way.
class Mesh {
public:
    unsigned int numInfluence;  // influence slots N
    unsigned int* influences;   // bone index of each slot; null when N is 0; owned
    unsigned int numSurfaces;
    Surface* surfaces;          // numSurfaces surfaces; owned

    Mesh(std::string filename, UserFunction* textureloader);  // reads the file; loader may be null
    Mesh();   // empty: the target of scaleto
    ~Mesh();

    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Gives this freshly built mesh cp's shape: as many surfaces, each with as
    // many default vertices (Surface::scaleto). Nothing else is copied.
    void scaleto(const Mesh& cp);

private:
    // Backs everything read from the file into the surfaces.
    class Block;
    std::unique_ptr<Block> block;

    // Parses a file's bytes into the mesh, one record at a time.
    class Reader;

    void Clear();
};

}  // namespace rv

#endif
