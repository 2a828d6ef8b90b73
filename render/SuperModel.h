#ifndef VELMORAK_RENDER_SUPERMODEL_H
#define VELMORAK_RENDER_SUPERMODEL_H

#include "Model.h"
#include "ModelType.h"
#include "UserFunction.h"

// An rv::Model that draws itself with OpenGL in immediate mode.
//
// draw() enables texturing and, for each surface of each bind mesh, binds
// the texture kept in the surface's userData (see UserFunctionTexture) and
// sends every face as one GL_POLYGON. Faces, texture names and texture
// coordinates always come from the bind meshes. A DEFORMABLE model takes its
// positions and normals from its two pose copies, blended with the model's
// fractional clock t = timeweight: (1 - t) * previous + t * next. A STATIC
// model is drawn as loaded. No colour, material or matrix is set: the
// caller's model-view transform places the model.
class SuperModel : public rv::Model {
public:
    SuperModel(rv::ModelType type, rv::UserFunction* fp);
    virtual ~SuperModel();

    virtual void draw();  // draw every mesh with the current OpenGL state
};

#endif
