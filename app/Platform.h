#ifndef VELMORAK_APP_PLATFORM_H
#define VELMORAK_APP_PLATFORM_H

#include <SDL.h>
#include <SDL_opengl.h>

// The calls that differ between the native game and the browser build, made
// through here and nowhere else: the window, the buffer swap, full screen,
// surface locks and the key state, and the few OpenGL pieces that the
// browser's emulation lacks (colour-driven material, the current normal,
// the enable-bit stack, mipmaps, gluLookAt). app/Platform.cpp is the native
// source (SDL 1.2 and OpenGL as they are); web/Platform.cpp is the browser's.
// The build compiles one of them; what both keep alike (the count of window
// changes and the remembered normal) is here.
class Platform {
public:
    // SDL_SetVideoMode; each new window counts as a change of window.
    static SDL_Surface* setVideoMode(int width, int height, int bpp, Uint32 flags);
    // Into or out of full screen; false with SDL's error set when refused.
    static bool toggleFullScreen(SDL_Surface* window);
    // How many times the window was made or changed mode: what is drawn for
    // one window is kept until this moves.
    static unsigned long windowChanges() { return _windowChanges; }
    // Presents the frame (in the browser, waits for the next animation frame).
    static void swapBuffers();

    static int lockSurface(SDL_Surface* surface);  // 0 when the pixels are readable
    static void unlockSurface(SDL_Surface* surface);
    static Uint8 surfaceAlpha(const SDL_Surface* surface);  // the per-surface alpha
    static const Uint8* keyState();                         // SDL_GetKeyState(nullptr)
    // The menu is shown (true) or gone (false). In the browser the page
    // takes taps on its labels only while it is shown; natively nothing.
    static void menuShown(bool shown);
    static bool inBrowser();  // the browser build

    // glColor4f; the material follows the colour (GL_COLOR_MATERIAL).
    static void colour(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha = 1.0f);
    // glNormal3fv outside glBegin/glEnd, remembered: normal() is the last
    // one given, (0, 0, 1) before any, as OpenGL starts.
    static void setNormal(const GLfloat normal[3]);
    static const GLfloat* normal() { return _normal; }
    static void pushEnableBits();  // glPushAttrib(GL_ENABLE_BIT)
    static void popEnableBits();   // glPopAttrib()
    // gluBuild2DMipmaps from 8-bit pixels of the given format.
    static void buildMipmaps(GLenum format, GLsizei width, GLsizei height, const void* pixels);
    // Where OpenGL has no blit (WebGL 1, with EXT_frag_depth and
    // WEBGL_depth_texture): draws the colour and depth textures of a
    // framebuffer object as large as the window into the bound framebuffer,
    // texel for pixel; the state is left as it was. Natively nothing: the
    // still scene blits there.
    static void drawCopy(GLuint colours, GLuint depths);
    static void lookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY,
                       GLdouble centreZ, GLdouble upX, GLdouble upY, GLdouble upZ);

private:
    inline static unsigned long _windowChanges = 0;          // counted by setVideoMode and toggleFullScreen
    inline static GLfloat _normal[3] = {0.0f, 0.0f, 1.0f};  // the last one setNormal was given
};

#endif
