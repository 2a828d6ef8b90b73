#ifndef VELMORAK_TESTS_IMMEDIATEDRAWING_H
#define VELMORAK_TESTS_IMMEDIATEDRAWING_H

#include <vector>

#include "render/SuperModel.h"
#include "render/TexturedQuads.h"

// The model drawing as it was before vertex arrays: every face its own
// GL_POLYGON, each corner sent with glTexCoord2f, glNormal3f, glVertex3f.
// The pictures that the array drawing makes are checked against it.
namespace immediate {

// Draws the model's current pose the way SuperModel::draw() used to.
void drawModel(SuperModel& model);

// Draws quads corner by corner between glBegin(GL_QUADS) and glEnd().
void drawQuads(const std::vector<TexturedQuads::Corner>& corners);

}  // namespace immediate

#endif
