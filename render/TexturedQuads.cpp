/*
 * Keeps interleaved corners and hands them to OpenGL's client-side arrays, each run of four
 * corners making one quad.
 */
#include "render/TexturedQuads.h"

#include <utility>

#include <SDL_opengl.h>

TexturedQuads::TexturedQuads(std::vector<Corner> corners) : _corners(std::move(corners)) {}

void TexturedQuads::draw() const {
    if (_corners.empty()) return;
    const GLsizei stride = sizeof(Corner);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, &_corners[0].s);
    glVertexPointer(3, GL_FLOAT, stride, &_corners[0].x);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(_corners.size()));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // Drawing from an enabled array leaves the current texture coordinates undefined, so they are
    // set explicitly here.
    glTexCoord2f(_corners.back().s, _corners.back().t);
}
