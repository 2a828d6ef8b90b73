#ifndef VELMORAK_RENDER_SUPERMODEL_H
#define VELMORAK_RENDER_SUPERMODEL_H

#include <vector>

#include "skeletal/Mesh.h"
#include "skeletal/Model.h"
#include "skeletal/ModelType.h"
#include "skeletal/UserFunction.h"

// An rv::Model that draws itself with OpenGL vertex arrays.
//
// draw() enables texturing and, for each surface of each bind mesh, binds
// the texture kept in the surface's userData (see UserFunctionTexture) and
// draws the whole surface in one call: every face as a fan of triangles
// around its first corner, from arrays of positions, normals and texture
// coordinates. Faces, texture names and texture coordinates always come
// from the bind meshes. A DEFORMABLE model takes its positions and normals
// from its two pose copies, blended first into one array per surface with
// the model's fractional clock t = timeweight: (1 - t) * previous + t * next.
// A STATIC model is drawn straight from its bind mesh. No colour, material
// or matrix is set: the caller's model-view transform places the model.
//
// Afterwards the current normal and texture coordinates are those of the
// last corner drawn, as if every face had been sent vertex by vertex:
// drawing that sets no normal of its own (the backdrop, the beams) is lit by
// it.
class SuperModel : public rv::Model {
public:
    SuperModel(rv::ModelType type, rv::UserFunction* fp);
    virtual ~SuperModel();

    virtual void draw();  // draw every mesh with the current OpenGL state

private:
    // The triangles of one surface, as corner indices into its vertices,
    // 16-bit when every index fits (what OpenGL ES-like drivers take).
    struct SurfaceTriangles {
        std::vector<unsigned short> shortIndices;
        std::vector<unsigned int> indices;  // used when an index passes 65535
        bool hasLastCorner = false;
        unsigned int lastCorner = 0;        // the surface's last face's last corner
    };
    // The triangles of one bind mesh, made the first time it is drawn.
    struct MeshTriangles {
        const rv::Mesh* mesh = nullptr;
        unsigned int numSurfaces = 0;
        std::vector<SurfaceTriangles> surfaces;
    };

    const MeshTriangles& trianglesOf(std::size_t meshIndex);
    static void triangulate(const rv::Mesh& mesh, MeshTriangles& out);

    std::vector<MeshTriangles> _triangles;  // one per bind mesh
    std::vector<float> _blended;            // DEFORMABLE: x y z a b c of each vertex of one surface
};

#endif
