#ifndef VELMORAK_SKELETAL_FACE_H
#define VELMORAK_SKELETAL_FACE_H

namespace rv {

// One polygon: numIndices corners, indices into its surface's superVerts in
// drawing order. A face read from a file only ever holds indices below its
// surface's numVerts (the reader drops faces that do not), so drawing code
// may use them unchecked. The faces of a mesh read from a file, and their
// indices, live in the mesh's storage (see Mesh); a face frees indices it
// was handed with new[].
class Face {
public:
    unsigned int numIndices;
    unsigned int* indices;

    Face() : numIndices(0), indices(nullptr) {}  // no corners; inline, made by the ten thousand
    ~Face() { delete[] indices; }

    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
};

}  // namespace rv

#endif
