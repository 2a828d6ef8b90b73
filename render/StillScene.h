#ifndef VELMORAK_RENDER_STILLSCENE_H
#define VELMORAK_RENDER_STILLSCENE_H

#include <functional>

#include <SDL_opengl.h>

// The part of a frame that never moves (the space backdrop and the arena,
// seen by a camera that stays put), kept in an offscreen colour and depth
// buffer so that later frames start from a copy of it instead of drawing it
// again.
//
// draw(drawStill), where the still part is drawn (right after the frame is
// cleared), does one of three things:
//   - copies the kept colours and depths into the frame, when everything
//     the picture depends on is as it was when it was drawn: the viewport,
//     the projection and model-view matrices, the current colour and normal
//     (the backdrop has no normal of its own and is lit by the one left
//     current), the window's size and mode, and the framebuffer drawn into;
//   - otherwise draws the still part into the offscreen buffer and copies it
//     into the frame, for the frames that follow;
//   - without framebuffer objects, when forced off, or once a copy has
//     failed, just calls drawStill(): every frame is drawn as it always was.
// After a copy the current normal, texture coordinates and 2D texture
// (bound, enabled or not) are those drawStill() leaves. The colours copied
// are those drawStill() draws. The depths are copied by
// the driver, which may pass them through floating point (Mesa's llvmpipe
// makes each one unit of 2^-24 farther): a moving thing whose depth equals
// the arena's to that last unit could be resolved differently; no frame of
// a match shows such a pixel.
//
// Framebuffer objects (ARB_framebuffer_object, or EXT_framebuffer_object
// with EXT_framebuffer_blit) are looked up once by probe(). OpenGL objects
// are made on first use and kept to the end of the process (like the
// textures).
class StillScene {
public:
    // Looks the framebuffer functions up (a current context is needed) and
    // writes one line to standard output: "framebuffer objects supported",
    // "framebuffer objects not supported", or, when the environment variable
    // VELMORAK_NO_STILL_SCENE is set to anything but "" or "0", "framebuffer
    // objects not used". Later calls only answer.
    static bool probe();
    // Tests: draw every frame whatever probe() found (true), or as it found.
    static void forceUncached(bool uncached);

    // How often any still scene was drawn into its buffer and copied from it.
    struct Counts {
        unsigned long recordings;
        unsigned long restores;
    };
    static Counts counts();

    StillScene();

    void draw(const std::function<void()>& drawStill);  // from the copy, or drawn (above)

    // For the frame bracket, in place of clearing the frame: when the kept
    // copy is still good, puts it into the frame (colour and depth) and
    // answers true; the draw() that follows in the same frame then only
    // takes note. False: the caller clears as usual (always for a window's
    // own framebuffer, which may be larger than the copy).
    bool startFrame();

private:
    bool restore();         // true when the frame now has the kept colours and depths
    bool beginRecording();  // true when drawing now goes into the offscreen buffer
    bool endRecording();    // back to the frame, which gets a copy of what was drawn

    struct Key {
        GLint viewport[4];
        GLfloat projection[16];
        GLfloat modelview[16];
        GLfloat colour[4];
        GLfloat normal[4];
        GLint drawFramebuffer;
        GLint readFramebuffer;
        int width, height;    // the window surface
        unsigned int flags;   // the window surface's mode (full screen or not)
    };
    static Key currentKey();
    static bool sameKey(const Key& a, const Key& b);
    bool makeBuffers(int width, int height);
    bool copyToFrame();  // false when the copy failed

    // What drawing the still part leaves current, given back after a copy.
    struct Leftovers {
        GLfloat normal[4];
        GLfloat texCoord[4];
        GLint texture;
        GLboolean texturing;
    };

    bool _valid;
    bool _frameStarted;   // startFrame() put the copy into this frame
    Leftovers _leftovers;
    bool _checked;        // the first copy since the buffers were made has been checked
    bool _otherDepth;     // the first depth format guessed could not be copied
    Key _key;
    GLuint _framebuffer;
    GLuint _colour;
    GLuint _depth;
    int _width, _height;  // of the buffers, 0 before they exist
};

#endif
