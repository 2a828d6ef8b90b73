#ifndef VELMORAK_RENDER_STILLSCENE_H
#define VELMORAK_RENDER_STILLSCENE_H

#include <functional>

#include <SDL_opengl.h>

// The part of a frame that never moves (the space backdrop and the arena,
// seen by a camera that stays put), kept so that later frames start from a
// copy of it instead of drawing it again.
//
// A frame begun with a still scene is drawn into the game's own framebuffer
// object and copied to the window when it is finished (endFrame()); the
// still part is kept in a second one of the same formats, so every depth
// copy is between matching buffers. The formats are chosen once per window:
// 8-bit colours, with alpha where the window has it, and depths of the
// window's precision, so that what passes the depth test is what would
// have passed it in the window. draw(drawStill), where the still part is
// drawn (right after the frame starts):
//   - after startFrame() put the kept copy into the frame, does nothing;
//   - otherwise draws the still part into its buffer and copies that into
//     the frame, for the frames that follow.
// The copy is drawn again when what it depends on changes, as told, never
// read back from OpenGL: the window (Platform::windowChanges(): its size,
// its full-screen state), the camera (Camera::placements()), the current
// normal (Platform::normal(): the backdrop has no normal of its own and is
// lit by the one the previous frame left), or invalidate().
// Projection, viewport and colour are taken to be the game's fixed ones for
// the window; whoever changes them calls invalidate().
// After a copy the current normal, texture coordinates and 2D texture
// (bound, enabled or not) are those drawStill() leaves.
//
// OpenGL ES 2 (WebGL 1) has framebuffer objects but no blit: there frames
// are drawn into the window, and the kept copy is drawn into it from a
// colour texture, with the depths written from a depth texture
// (Platform::drawDepths) or, where that cannot be, drawn again alone.
//
// Without framebuffer objects (ARB_framebuffer_object, or
// EXT_framebuffer_object with EXT_framebuffer_blit, or OpenGL ES 2), when
// forced off, or when a buffer cannot be made, every frame is drawn into
// the window in full. OpenGL objects are made on first use and kept to the end of the
// process (like the textures).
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
    // Tests: copy as without a blit (true), or with it (false).
    static void forceDrawnCopy(bool drawn);

    // How often any still scene was drawn into its buffer and copied from it.
    struct Counts {
        unsigned long recordings;
        unsigned long restores;
    };
    static Counts counts();

    StillScene();

    // For the frame bracket, in place of clearing the frame: true when the
    // frame is now drawn into the game's framebuffer, either from the kept
    // copy or cleared; false (the caller clears the window) when the still
    // scene is not used.
    bool startFrame();
    void draw(const std::function<void()>& drawStill);  // from the copy, or drawn (above)
    // For the frame bracket, before the swap: copies a frame drawn into the
    // game's framebuffer to the window and draws into the window again.
    static void endFrame();
    // The next frame draws the still part again.
    void invalidate();

    // A framebuffer object with its colour and depth renderbuffers.
    struct Buffers {
        GLuint framebuffer, colour, depth;
        int width, height;  // 0 before they exist
        GLenum colourFormat, depthFormat;
        bool texture;  // the colours are a texture's
        bool make(int width, int height);  // (again) at this size; false when it cannot be drawn into
    };

private:
    bool current() const;  // the kept copy shows what drawStill() would draw now
    void drawCopy(const std::function<void()>& drawStill);  // draw() without a blit

    bool _valid;
    bool _frameStarted;  // startFrame() put the copy into this frame
    unsigned long _windowChanges, _placements;
    GLfloat _normal[3];  // current when drawn
    // What drawing the still part leaves current, given back after a copy.
    GLfloat _leftNormal[3];
    GLfloat _leftTexCoord[4];
    GLint _leftTexture;
    GLboolean _leftTexturing;
    Buffers _buffers;
};

#endif
