/*
 * Sends models and quads to OpenGL one corner at a time. drawModel() gets the model's clock, kind
 * and mesh lists through ModelAccess, then draws the bind mesh as it is or a blend of two poses.
 * Neither function touches matrices or lighting, so the caller's apply, and the last corner's
 * attributes stay current afterwards.
 */
#include "tests/render/ImmediateDrawing.h"

#include <SDL_opengl.h>

#include "render/UserFunctionTexture.h"

namespace {

// The model's protected state, reached through a member pointer named by a
// derived class.
struct ModelAccess : SuperModel {
    // Naming the member through ModelAccess passes the protected check, yet the pointer's type
    // belongs to rv::Model, so it applies to the model without a cast.
    static float rv::Model::*clock() { return &ModelAccess::timeweight; }
    static std::vector<rv::Mesh*> rv::Model::*binds() { return &ModelAccess::bindMesh; }
    static std::vector<rv::Mesh*>* rv::Model::*previous() { return &ModelAccess::previousMesh; }
    static std::vector<rv::Mesh*>* rv::Model::*next() { return &ModelAccess::nextMesh; }
    static rv::ModelType rv::Model::*kind() { return &ModelAccess::type; }
};

}  // namespace

namespace immediate {

void drawModel(SuperModel& model) {
    rv::Model& m = model;
    glEnable(GL_TEXTURE_2D);
    const float t = m.*ModelAccess::clock();
    const float s = 1.0f - t;
    const bool deformable = m.*ModelAccess::kind() == rv::DEFORMABLE;
    const std::vector<rv::Mesh*>& bindMesh = m.*ModelAccess::binds();
    for (std::size_t i = 0; i < bindMesh.size(); ++i) {
        const rv::Mesh* bind = bindMesh[i];
        // The pose lists are held by pointer, hence the second dereference, and need an entry for
        // every bind mesh.
        const rv::Mesh* previous = deformable ? (*(m.*ModelAccess::previous()))[i] : nullptr;
        const rv::Mesh* next = deformable ? (*(m.*ModelAccess::next()))[i] : nullptr;
        for (unsigned int si = 0; si < bind->numSurfaces; ++si) {
            const rv::Surface& surface = bind->surfaces[si];
            // Bound before glBegin(), since OpenGL refuses a texture bind between glBegin() and
            // glEnd().
            glBindTexture(GL_TEXTURE_2D, UserFunctionTexture::textureOf(surface.userData));
            for (unsigned int f = 0; f < surface.numFaces; ++f) {
                const rv::Face& face = surface.faces[f];
                glBegin(GL_POLYGON);
                for (unsigned int c = 0; c < face.numIndices; ++c) {
                    const unsigned int k = face.indices[c];
                    const rv::SuperVertex& b = surface.superVerts[k];
                    glTexCoord2f(b.u, b.v);
                    if (deformable) {
                        const rv::SuperVertex& p = previous->surfaces[si].superVerts[k];
                        const rv::SuperVertex& n = next->surfaces[si].superVerts[k];
                        // The blend is not brought back to unit length: halfway between +Z and +X
                        // it is (0.5, 0, 0.5), so lighting it correctly needs GL_NORMALIZE.
                        glNormal3f(s * p.a + n.a * t, s * p.b + n.b * t, s * p.c + n.c * t);
                        glVertex3f(s * p.x + n.x * t, s * p.y + n.y * t, s * p.z + n.z * t);
                    } else {
                        glNormal3f(b.a, b.b, b.c);
                        glVertex3f(b.x, b.y, b.z);
                    }
                }
                glEnd();
            }
        }
    }
}

void drawQuads(const std::vector<TexturedQuads::Corner>& corners) {
    // No normal is sent, so the one current at the call lights every quad.
    glBegin(GL_QUADS);
    for (const TexturedQuads::Corner& c : corners) {
        glTexCoord2f(c.s, c.t);
        glVertex3f(c.x, c.y, c.z);
    }
    glEnd();
}

}  // namespace immediate
