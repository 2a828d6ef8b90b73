#ifndef VELMORAK_RENDER_STILLSCENE_H
#define VELMORAK_RENDER_STILLSCENE_H

#include <functional>

#include <SDL_opengl.h>

// The part of a frame that never moves (the space backdrop and the arena,
// seen by a camera that stays put), kept so that later frames start from a
// copy of it instead of drawing it again.
//
// Such a frame is drawn into the game's own framebuffer object and blitted
// to the window when it ends; the still part is kept in a second one. Both
// take the window's depth precision and order of rows, so a frame has the
// pixels it would have had in the window. The copy is drawn again when what
// it depends on changes, as told, never read back from OpenGL: the window
// (Platform::windowChanges()), the camera (Camera::placements()), the
// current normal (Platform::normal(): the backdrop is lit by the one the
// previous frame left), or invalidate(). Projection, viewport and colour
// are taken to be the game's fixed ones. After a copy the normal, texture
// coordinates, 2D texture and whether texturing is on are those drawStill()
// leaves (in OpenGL ES the normal Platform gave last, and the texture). The
// copies are blits; WebGL 1 has none, and Platform::drawCopy draws them.
// Without framebuffer objects (ARB_framebuffer_object, or in OpenGL ES 2
// the extensions drawCopy needs), when forced off, or when a buffer cannot
// be made, every frame is drawn into the window in full. OpenGL objects are
// kept to the end of the process.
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

    // For the frame bracket, before it clears the frame: from here to
    // endFrame() the frame is drawn into the game's framebuffer, if it can.
    void startFrame();
    // Right after the frame starts: the still part, as a copy of the kept
    // one, drawn into its buffer first if it is not current.
    void draw(const std::function<void()>& drawStill);
    static void endFrame();                 // before the swap: the frame into the window, drawn into again
    void invalidate() { _valid = false; }  // the next frame draws the still part again

    struct Buffers {  // a framebuffer object with colour and depth textures
        GLuint framebuffer = 0, colour = 0, depth = 0;
        unsigned long window = 0;  // the Platform::windowChanges() they were made for
    };

private:
    bool _valid = false;
    unsigned long _windowChanges = 0, _placements = 0;
    GLfloat _normal[3] = {};  // current when drawn
    // What drawing the still part leaves current, given back after a copy.
    GLfloat _leftNormal[4] = {}, _leftTexCoord[4] = {};
    GLint _leftTexture = 0;
    GLboolean _leftTexturing = GL_FALSE;
    Buffers _buffers;
};

#endif
