#ifndef VELMORAK_HUD_HUD_H
#define VELMORAK_HUD_HUD_H

#include <string>

#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_ttf.h>

// Base of the screen overlays (counter, centred message, main menu).
//
// start2DMode()/end2DMode() bracket drawing in a fixed overlay space of
// 1024 x 768 units, y growing upwards, laid over the 3D scene whatever the
// window size; they restore both matrices and the enable flags. The blend
// function is not saved: overlays set GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA
// for their labels and put back GL_SRC_ALPHA, GL_ONE, which the scene uses.
//
// A text label is a line of text rendered in green with SDL_ttf and turned
// into a texture whose sides are powers of two (makeLabel, GLLoadTexture),
// drawn as one textured quad whose first surface row lies at the top edge.
// The overlays share their fonts: each size of "data/WAR2.TTF" is opened
// once (font) and closed at exit.
class Hud {
public:
    Hud();
    virtual ~Hud();

    virtual void draw();  // nothing here; every overlay draws itself

protected:
    void start2DMode();  // push enable bits and both matrices, ortho 1024 x 768
    void end2DMode();    // pop them again

    // A texture holding surface at its lower-left texel corner; texcoord gets
    // (0, 0, surface w / texture w, surface h / texture h). 0 when no work
    // surface can be made. The caller keeps and frees surface.
    GLuint GLLoadTexture(SDL_Surface* surface, GLfloat* texcoord);

    // The smallest power of two not less than input; 1 for input <= 1.
    int powerOfTwo(int input);

    // One GL_TRIANGLE_STRIP at z = 0 spanning left..left + w, bottom..bottom + h,
    // with the texture coordinates c of GLLoadTexture.
    void drawLabel(double left, double bottom, int w, int h, const GLfloat* c);

    // "data/WAR2.TTF" at points, opened on the first call for that size and
    // shared from then on. Null, after "Error loading font" on standard
    // error, when it does not open; a later call tries again.
    static TTF_Font* font(int points);

    // Makes a label of text in font: its size in *w and *h, its texture in
    // *texture with the coordinates in coordinates (GLLoadTexture). Without
    // a font or a rendered surface it writes "Bad surface" to standard error,
    // changes nothing and gives false.
    bool makeLabel(TTF_Font* font, const std::string& text, int* w, int* h, GLfloat* coordinates,
                   GLuint* texture);

    // The whole overlay pass for one label: 2D mode, alpha blending, the
    // label's texture and quad, then the scene's additive blend function.
    void drawOverlayLabel(GLuint texture, double left, double bottom, int w, int h, const GLfloat* c);
};

#endif
