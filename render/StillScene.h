#ifndef VELMORAK_RENDER_STILLSCENE_H
#define VELMORAK_RENDER_STILLSCENE_H

#include <functional>

#include <SDL_opengl.h>

// The part of a frame that never moves (the space backdrop and the arena,
// seen by a camera that stays put), kept so that later frames start from a
// copy of it instead of drawing it again.
//
// Such frames are drawn into the game's own framebuffer object, of the
// window's depth precision and order of rows, and blitted to the window
// when they end; the still part is kept in a second one and blitted in.
// WebGL 1 has no blit: there frames are drawn into the window, and the copy
// is drawn into it (Platform::drawCopy). The still part is drawn
// again when what it depends on changes, as told, never read back from
// OpenGL: the window (Platform::windowChanges()), the camera
// (Camera::placements()), the current normal (Platform::normal(): the
// backdrop is lit by the one the previous frame left), or invalidate();
// projection, viewport and colour are the game's fixed ones.
// After a copy the normal, texture coordinates, texture and texturing are
// as drawing it left them (in the browser the normal and texture alone).
// Without framebuffer objects, when forced off, or when a buffer cannot be
// made, every frame is drawn into the window in full.
class StillScene {
public:
    // Looks the framebuffer functions up (a current context is needed) and
    // writes one line to standard output: "framebuffer objects supported",
    // "framebuffer objects not supported", or, when the environment variable
    // VELMORAK_NO_STILL_SCENE is set to anything but "" or "0", "framebuffer
    // objects not used". Later calls only answer.
    static bool probe();
    static void forceUncached(bool uncached);  // tests: draw every frame (true), or as probe() found

    struct Counts {
        unsigned long recordings, restores;  // still parts drawn into their buffer; copies of them alone
    };
    static Counts counts();

    // For the frame bracket, in place of clearing the frame: true when the
    // frame now starts from the kept copy or is cleared, drawn where frames
    // are drawn (see above); false (the caller clears the window) otherwise.
    bool startFrame();
    // Right after the frame starts: nothing when startFrame() put the copy
    // in; otherwise the still part, drawn into its buffer and copied in.
    void draw(const std::function<void()>& drawStill);
    static void endFrame();                 // before the swap: the frame into the window, drawn into again
    void invalidate() { _valid = false; }  // the next frame draws the still part again

    struct Buffers {  // a framebuffer object with colour and depth textures
        GLuint framebuffer = 0, colour = 0, depth = 0;
        unsigned long window = 0;  // the Platform::windowChanges() they were made for
    };

private:
    bool _valid = false, _copied = false;  // startFrame() put the copy into this frame
    unsigned long _windowChanges = 0, _placements = 0;
    GLfloat _normal[3] = {};  // current when drawn
    // What drawing the still part left current, given back after a copy.
    GLfloat _leftNormal[4] = {}, _leftTexCoord[4] = {};
    GLint _leftTexture = 0;
    GLboolean _leftTexturing = GL_FALSE;
    Buffers _buffers;
};

#endif
