/*
 * Starts a surface empty, sizes it after another one and frees its three arrays, any of which may
 * still be null.
 */
#include "skeletal/Surface.h"

namespace rv {

Surface::Surface()
    : nameLength(0), texturename(nullptr), numVerts(0), superVerts(nullptr), numFaces(0),
      userData(nullptr), faces(nullptr) {}

Surface::~Surface() {
    delete[] texturename;
    delete[] superVerts;
    delete[] faces;
}

void Surface::scaleto(const Surface& cp) {
    numVerts = cp.numVerts;
    superVerts = new SuperVertex[numVerts];
}

}  // namespace rv
