#ifndef VELMORAK_RENDER_USERFUNCTIONTEXTURE_H
#define VELMORAK_RENDER_USERFUNCTIONTEXTURE_H

#include <string>

#include "skeletal/UserFunction.h"

// The texture-name callback given to the mesh reader: a surface's texture
// name, with any directory in front of it, is looked up by its base name
// under "images/" through the texture manager, and the OpenGL texture name
// is kept in the surface's userData as a pointer-sized integer.
class UserFunctionTexture final : public rv::UserFunction {
public:
    UserFunctionTexture();

    // Stores the texture for "images/" + base name of file through userdata.
    void operator()(std::string file, void*& userdata) override;

    // The OpenGL texture name that operator() stored in a userData value.
    static unsigned int textureOf(const void* userdata);
};

#endif
