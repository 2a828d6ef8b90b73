#ifndef VELMORAK_SKELETAL_FACE_H
#define VELMORAK_SKELETAL_FACE_H

namespace rv {

// One polygon: numIndices corners, indices into its surface's superVerts in
// drawing order. A face read from a file only ever holds indices below its
// surface's numVerts (the reader drops faces that do not), so drawing code
// may use them unchecked. Like SuperVertex::weights, indices read from a file
// live in the mesh's block; indices handed over with new[] are freed here.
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
