#ifndef VELMORAK_SKELETAL_SURFACE_H
#define VELMORAK_SKELETAL_SURFACE_H

#include "skeletal/Face.h"
#include "skeletal/SuperVertex.h"

namespace rv {

// A part of a mesh drawn with one texture: its vertices and its polygons.
class Surface {
public:
    unsigned int nameLength;   // bytes in the texture name
    char* texturename;         // NUL-terminated copy (nameLength + 1 bytes); owned
    unsigned int numVerts;
    SuperVertex* superVerts;   // numVerts vertices; owned
    unsigned int numFaces;
    void* userData;            // whatever the UserFunction stored; never interpreted
    Face* faces;               // numFaces polygons; owned

    Surface();  // everything null or 0
    ~Surface(); // frees texturename, superVerts and faces; leaves userData alone

    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Gives this freshly built surface cp's vertex count, as default vertices:
    // no name, no faces, no userData, no weights. Frees nothing it had.
    void scaleto(const Surface& cp);
};

}  // namespace rv

#endif
