/*
 * Draws a model's surfaces from OpenGL vertex arrays instead of sending polygons corner by corner.
 * draw() asks trianglesOf() for each mesh's index lists, which triangulate() builds once and which
 * are kept until another mesh takes that place. Deformable models get their positions and normals
 * blended from two poses into a shared scratch buffer, while other models are drawn straight from
 * the bind mesh. The normal and texture coordinates left current afterwards are part of the
 * result, so the last corner is recorded along with the triangles.
 */
#include "render/SuperModel.h"

#include <SDL_opengl.h>

#include "app/Platform.h"
#include "render/UserFunctionTexture.h"

SuperModel::SuperModel(rv::ModelType type, rv::UserFunction* fp) : rv::Model(type, fp) {}

SuperModel::~SuperModel() {}

void SuperModel::triangulate(const rv::Mesh& mesh, MeshTriangles& out) {
    out.mesh = &mesh;
    out.numSurfaces = mesh.numSurfaces;
    // Starting from fresh entries matters, as the loops below append and a former mesh's indices
    // would otherwise remain.
    out.surfaces.assign(mesh.numSurfaces, SurfaceTriangles());
    for (unsigned int si = 0; si < mesh.numSurfaces; ++si) {
        const rv::Surface& surface = mesh.surfaces[si];
        SurfaceTriangles& triangles = out.surfaces[si];
        std::vector<unsigned int>& indices = triangles.indices;
        // A fan around the first corner. Each triangle starts from its outer
        // edge, as Mesa splits a GL_POLYGON: the attributes are interpolated
        // from the same first vertex and the picture stays the same to the
        // pixel.
        for (unsigned int f = 0; f < surface.numFaces; ++f) {
            const rv::Face& face = surface.faces[f];
            // Without this, numIndices - 1 below would wrap round for an empty face.
            if (face.numIndices == 0) continue;
            // Corners 5, 6, 7, 8 become the triangles 6, 7, 5 and 7, 8, 5.
            for (unsigned int c = 2; c < face.numIndices; ++c) {
                indices.push_back(face.indices[c - 1]);
                indices.push_back(face.indices[c]);
                indices.push_back(face.indices[0]);
            }
            // Faces of one or two corners draw nothing but still leave their
            // last corner's normal and texture coordinates current.
            triangles.hasLastCorner = true;
            triangles.lastCorner = face.indices[face.numIndices - 1];
        }
        // One index above 65535 keeps the whole surface in 32 bits; otherwise the list moves to 16
        // bits.
        bool fitsShort = true;
        for (unsigned int k : indices) fitsShort = fitsShort && k <= 0xFFFFu;
        if (fitsShort) {
            triangles.shortIndices.assign(indices.begin(), indices.end());
            // Swapping with an empty vector gives the memory back, which clear() need not do, and
            // leaves at most one list filled, by which draw() chooses the index type.
            std::vector<unsigned int>().swap(indices);
        }
    }
}

// The cache is keyed by mesh address and surface count, so faces edited in place under the same
// two values keep their old triangles.
const SuperModel::MeshTriangles& SuperModel::trianglesOf(std::size_t meshIndex) {
    if (_triangles.size() != bindMesh.size()) _triangles.resize(bindMesh.size());
    MeshTriangles& cached = _triangles[meshIndex];
    const rv::Mesh* mesh = bindMesh[meshIndex];
    // SwapMesh puts another mesh in the same place.
    if (cached.mesh != mesh || cached.numSurfaces != mesh->numSurfaces) triangulate(*mesh, cached);
    return cached;
}

void SuperModel::draw() {
    glEnable(GL_TEXTURE_2D);
    const float t = timeweight;
    // With timeweight 0.25, an x going from 2 to 6 is drawn at 0.75 * 2 + 0.25 * 6 = 3.
    const float s = 1.0f - t;
    const bool deformable = type == rv::DEFORMABLE;
    const GLsizei stride = sizeof(rv::SuperVertex);
    const GLsizei blendedStride = 6 * sizeof(float);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (std::size_t i = 0; i < bindMesh.size(); ++i) {
        const rv::Mesh* bind = bindMesh[i];
        const MeshTriangles& meshTriangles = trianglesOf(i);
        // Both poses are indexed by the bind mesh's surface and vertex numbers, so they must have
        // at least as many of each.
        const rv::Mesh* previous = deformable ? (*previousMesh)[i] : nullptr;
        const rv::Mesh* next = deformable ? (*nextMesh)[i] : nullptr;
        for (unsigned int si = 0; si < bind->numSurfaces; ++si) {
            const rv::Surface& surface = bind->surfaces[si];
            // Bound before the test for corners, so that a surface with nothing to draw still
            // leaves its texture current.
            glBindTexture(GL_TEXTURE_2D, UserFunctionTexture::textureOf(surface.userData));
            const SurfaceTriangles& triangles = meshTriangles.surfaces[si];
            if (!triangles.hasLastCorner) continue;
            const rv::SuperVertex* b = surface.superVerts;
            const float* normal = &b[triangles.lastCorner].a;
            // Texture coordinates come from the bind mesh even for a deformable model; the poses
            // supply positions and normals alone.
            glTexCoordPointer(2, GL_FLOAT, stride, &b->u);
            if (deformable) {
                const rv::SuperVertex* p = previous->surfaces[si].superVerts;
                const rv::SuperVertex* n = next->surfaces[si].superVerts;
                _blended.resize(6 * static_cast<std::size_t>(surface.numVerts));
                float* out = _blended.data();
                for (unsigned int k = 0; k < surface.numVerts; ++k, out += 6) {
                    out[0] = s * p[k].x + n[k].x * t;
                    out[1] = s * p[k].y + n[k].y * t;
                    out[2] = s * p[k].z + n[k].z * t;
                    out[3] = s * p[k].a + n[k].a * t;
                    out[4] = s * p[k].b + n[k].b * t;
                    out[5] = s * p[k].c + n[k].c * t;
                }
                // OpenGL reads this memory when glDrawElements runs, so _blended must not be
                // resized or refilled before then.
                glVertexPointer(3, GL_FLOAT, blendedStride, _blended.data());
                glNormalPointer(GL_FLOAT, blendedStride, _blended.data() + 3);
                // Six floats a vertex with the normal after the position: corner 2 has its normal
                // at float 15.
                normal = _blended.data() + 6 * static_cast<std::size_t>(triangles.lastCorner) + 3;
            } else {
                glVertexPointer(3, GL_FLOAT, stride, &b->x);
                glNormalPointer(GL_FLOAT, stride, &b->a);
            }
            // Both lists are empty when no face has three corners; then the surface just sets the
            // current normal and texture coordinates.
            if (!triangles.shortIndices.empty()) {
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(triangles.shortIndices.size()), GL_UNSIGNED_SHORT,
                               triangles.shortIndices.data());
            } else if (!triangles.indices.empty()) {
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(triangles.indices.size()), GL_UNSIGNED_INT,
                               triangles.indices.data());
            }
            // What drawing from arrays leaves current is undefined: make it
            // the last corner's, as sending the faces vertex by vertex would.
            Platform::setNormal(normal);
            glTexCoord2f(b[triangles.lastCorner].u, b[triangles.lastCorner].v);
        }
    }
    // Left enabled, these arrays would feed later array draws from this model's pointers.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
