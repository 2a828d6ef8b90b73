#ifndef VELMORAK_WEB_WEBPLATFORM_H
#define VELMORAK_WEB_WEBPLATFORM_H

// Included ahead of every game source in the browser build (see
// CMakeLists.txt beside it). Emscripten's SDL 1 headers are SDL 1.3-style and
// its OpenGL is an emulation over WebGL; this header bridges the few places
// where the game's SDL 1.2 and OpenGL 1.x calls differ, so that the game's
// own sources stay as they are:
//
// - SDL_GetKeyState exists in Emscripten's SDL but its headers do not declare it.
// - GL_POLYGON is not emulated; every face the game draws is convex, so a
//   triangle fan over the same vertices draws the same face.
// - The emulation keeps no current normal: library_velmorak.js keeps one,
//   from glNormal3f outside glBegin/glEnd and from the last normal inside,
//   as OpenGL does; a new window starts with OpenGL's (0, 0, 1).
// - GL_COLOR_MATERIAL is ignored: glColor* also sets the ambient and diffuse
//   material here, as colour material would.
// - glPushAttrib/glPopAttrib, gluBuild2DMipmaps and a working gluLookAt are
//   supplied by WebGl.cpp.
// - A buffer swap presents nothing until control returns to the browser: the
//   swap waits for the next animation frame (an Asyncify yield), so the game's
//   blocking loops run unchanged.
// - Surfaces: in GL mode Emscripten's SDL keeps no canvas behind an image
//   from IMG_Load (its pixels are in memory already), so locking one fails, and
//   unlocking any surface aborts. Locking here reads a surface's canvas into
//   memory where it has one, and unlocking only ends the lock.
// - Full screen is the page's: the toggle asks the page to show the game's
//   element full screen, scaled, without changing its 1024 x 768 drawing space.

#include <SDL.h>
#include <SDL_opengl.h>
#include <GL/glu.h>

#ifdef __cplusplus
extern "C" {
#endif

Uint8* SDL_GetKeyState(int* numkeys);

void velmorak_web_color(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void velmorak_web_swap(void);
void velmorak_web_end(void);
SDL_Surface* velmorak_web_set_video_mode(int width, int height, int bpp, Uint32 flags);
int velmorak_web_toggle_fullscreen(SDL_Surface* surface);
int velmorak_web_lock_surface(SDL_Surface* surface);
void velmorak_web_unlock_surface(SDL_Surface* surface);

#ifdef __cplusplus
}
#endif

#undef GL_POLYGON
#define GL_POLYGON GL_TRIANGLE_FAN

#define glColor3f(r, g, b) velmorak_web_color((r), (g), (b), 1.0f)
#define glColor4f(r, g, b, a) velmorak_web_color((r), (g), (b), (a))
#define SDL_GL_SwapBuffers() velmorak_web_swap()
#define glEnd() velmorak_web_end()
#define SDL_SetVideoMode(w, h, bpp, flags) velmorak_web_set_video_mode((w), (h), (bpp), (flags))
#define SDL_WM_ToggleFullScreen(surface) velmorak_web_toggle_fullscreen(surface)
#define SDL_LockSurface(surface) velmorak_web_lock_surface(surface)
#define SDL_UnlockSurface(surface) velmorak_web_unlock_surface(surface)

#endif
