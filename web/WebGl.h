#ifndef VELMORAK_WEB_WEBGL_H
#define VELMORAK_WEB_WEBGL_H

#include <SDL_opengl.h>

// What Emscripten's OpenGL emulation over WebGL lacks, for the browser's
// platform source (web/Platform.cpp). The emulation keeps no enable-bit
// stack, builds no mipmaps through GLU, passes gluLookAt's arguments in the
// wrong order, keeps no current normal (vertices without normals of their
// own get WebGL's default attribute, (0, 0, 0), and only ambient light) and
// ignores GL_COLOR_MATERIAL.
namespace webgl {

void pushEnableBits();  // only the capabilities the emulation keeps and the game toggles
void popEnableBits();
// glTexImage2D, with mipmaps where WebGL 1 can make them (power-of-two sizes).
void buildMipmaps(GLenum format, GLsizei width, GLsizei height, const void* pixels);
void lookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY, GLdouble centreZ,
            GLdouble upX, GLdouble upY, GLdouble upZ);  // GLU's definition
void setNormal(GLfloat x, GLfloat y, GLfloat z);       // the default value of the normal attribute
void colour(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);  // and the material, as colour material would

}  // namespace webgl

#endif
