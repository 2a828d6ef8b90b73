// The browser's platform: Emscripten's SDL 1 (SDL 1.3-style headers) and its
// OpenGL emulation over WebGL, with what they lack from web/WebGl.h and the
// page's side in library_velmorak.js.
#include "app/Platform.h"

#include "web/WebGl.h"

extern "C" {
// In Emscripten's SDL, undeclared by its headers.
Uint8* SDL_GetKeyState(int* numkeys);
// Defined in library_velmorak.js.
void velmorak_wait_frame(void);
int velmorak_page_toggle_fullscreen(void);
int velmorak_web_lock_surface(SDL_Surface* surface);
void velmorak_web_unlock_surface(SDL_Surface* surface);
void velmorak_draw_copy(GLuint colours, GLuint depths);
// Defined in library_velmorak_page.js.
void velmorak_page_menu_shown(int shown);
}

// A new window's current normal is OpenGL's (0, 0, 1).
SDL_Surface* Platform::setVideoMode(int width, int height, int bpp, Uint32 flags) {
    ++_windowChanges;
    SDL_Surface* surface = SDL_SetVideoMode(width, height, bpp, flags);
    if (surface) setNormal(_normal);
    return surface;
}

// Full screen is the page's: it shows the game's element full screen,
// scaled, without changing its 1024 x 768 drawing space.
bool Platform::toggleFullScreen(SDL_Surface*) {
    ++_windowChanges;
    if (velmorak_page_toggle_fullscreen()) return true;
    SDL_SetError("the page refused full screen");
    return false;
}

// A swap presents nothing until control returns to the browser: it waits
// for the next animation frame (an Asyncify yield), so the game's blocking
// loops run unchanged.
void Platform::swapBuffers() {
    SDL_GL_SwapBuffers();
    velmorak_wait_frame();
}

// In GL mode Emscripten's SDL keeps no canvas behind an image from IMG_Load
// (its pixels are in memory already), so locking one fails, and unlocking
// any surface aborts: locking reads a surface's canvas into memory where it
// has one, and unlocking only ends the lock.
int Platform::lockSurface(SDL_Surface* surface) { return velmorak_web_lock_surface(surface); }

void Platform::unlockSurface(SDL_Surface* surface) { velmorak_web_unlock_surface(surface); }

// Emscripten's SDL keeps a surface's alpha out of its pixel format.
Uint8 Platform::surfaceAlpha(const SDL_Surface*) { return 255; }

const Uint8* Platform::keyState() { return SDL_GetKeyState(nullptr); }

void Platform::menuShown(bool shown) { velmorak_page_menu_shown(shown ? 1 : 0); }

bool Platform::inBrowser() { return true; }

void Platform::colour(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    webgl::colour(red, green, blue, alpha);
}

void Platform::setNormal(const GLfloat normal[3]) {
    for (int i = 0; i < 3; ++i) _normal[i] = normal[i];
    webgl::setNormal(normal[0], normal[1], normal[2]);
}

void Platform::pushEnableBits() { webgl::pushEnableBits(); }

void Platform::popEnableBits() { webgl::popEnableBits(); }

void Platform::buildMipmaps(GLenum format, GLsizei width, GLsizei height, const void* pixels) {
    webgl::buildMipmaps(format, width, height, pixels);
}

void Platform::drawCopy(GLuint colours, GLuint depths) { velmorak_draw_copy(colours, depths); }

void Platform::lookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY,
                      GLdouble centreZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
    webgl::lookAt(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ);
}
