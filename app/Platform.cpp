// The native platform: SDL 1.2 and OpenGL as they are.
#include "app/Platform.h"

#include <GL/glu.h>

SDL_Surface* Platform::setVideoMode(int width, int height, int bpp, Uint32 flags) {
    // Counted before the call, so a failed attempt moves windowChanges() too, and anything kept
    // for the earlier window is given up.
    ++_windowChanges;
    return SDL_SetVideoMode(width, height, bpp, flags);
}

bool Platform::toggleFullScreen(SDL_Surface* window) {
    ++_windowChanges;
    return SDL_WM_ToggleFullScreen(window) != 0;
}

void Platform::swapBuffers() { SDL_GL_SwapBuffers(); }

int Platform::lockSurface(SDL_Surface* surface) { return SDL_LockSurface(surface); }

void Platform::unlockSurface(SDL_Surface* surface) { SDL_UnlockSurface(surface); }

Uint8 Platform::surfaceAlpha(const SDL_Surface* surface) { return surface->format->alpha; }

const Uint8* Platform::keyState() { return SDL_GetKeyState(nullptr); }

void Platform::menuShown(bool) {}

bool Platform::inBrowser() { return false; }

void Platform::colour(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) { glColor4f(red, green, blue, alpha); }

void Platform::setNormal(const GLfloat normal[3]) {
    // The copy lets normal() answer without querying OpenGL; a glNormal call made elsewhere would
    // not show up in it.
    for (int i = 0; i < 3; ++i) _normal[i] = normal[i];
    glNormal3fv(normal);
}

// Saves the enable flags only, not settings such as the blend function; each push needs its
// matching popEnableBits().
void Platform::pushEnableBits() { glPushAttrib(GL_ENABLE_BIT); }

void Platform::popEnableBits() { glPopAttrib(); }

void Platform::buildMipmaps(GLenum format, GLsizei width, GLsizei height, const void* pixels) {
    // Works on the texture currently bound to GL_TEXTURE_2D. The format is passed twice, as the
    // stored and as the source layout, so GL_RGBA pixels keep their alpha.
    gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(format), width, height, format, GL_UNSIGNED_BYTE, pixels);
}

void Platform::drawCopy(GLuint, GLuint) {}

void Platform::lookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY,
                      GLdouble centreZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
    gluLookAt(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ);
}
