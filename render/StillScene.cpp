#include "render/StillScene.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <SDL.h>

#include "app/FixedOutput.h"
#include "app/Platform.h"
#include "camera/Camera.h"
#include "render/TexturedQuads.h"

// Mesa keeps a window's own framebuffer top row first and a framebuffer
// object bottom row first, and rasterises into them mirrored: some colours
// then round one unit apart, and some edge pixels fall to the other side.
// So where the window has its own framebuffer (not one of SDL's objects),
// the game's buffers take its order of rows (MESA_framebuffer_flip_y,
// whose enum SDL's OpenGL header does not name).

namespace {

constexpr GLenum kFramebufferFlipY = 0x8BBB;  // GL_FRAMEBUFFER_FLIP_Y_MESA

// The ARB (core, OpenGL ES 2) functions; SDL's header has their EXT types.
PFNGLGENFRAMEBUFFERSEXTPROC genFramebuffers;
PFNGLBINDFRAMEBUFFEREXTPROC bindFramebuffer;
PFNGLFRAMEBUFFERTEXTURE2DEXTPROC framebufferTexture2D;
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC checkFramebufferStatus;
PFNGLBLITFRAMEBUFFEREXTPROC blitFramebuffer;                   // none in OpenGL ES 2
void(APIENTRY* framebufferParameteri)(GLenum, GLenum, GLint);  // where rows can be flipped

bool g_probed = false, g_supported = false;  // what the driver offers
bool g_disabled = false;                     // the environment asked for drawing every frame
bool g_forced = false;                       // a test asked for it
bool g_failed = false;                       // a buffer could not be made: drawn every frame since
bool g_drawnCopy = false;                    // the copy is drawn: no blit, or a test asked for it
StillScene::Counts g_counts = {0, 0};

struct Window {                    // as it was when it last changed
    unsigned long changes = ~0ul;  // Platform::windowChanges() then
    int width = 0, height = 0;
    GLint framebuffer = 0;                    // 0, or SDL's own framebuffer object
    GLint colourFormat = 0, depthFormat = 0;  // as precise as the window's: the same depths pass
    bool flipped = false;                     // kept top row first
    bool fullScreen = false;                  // then the window may be larger than the frame
} g_window;
StillScene::Buffers g_frame;  // the game's frame
bool g_frameBound = false;    // this frame is drawn into it

bool hasExtension(const char* name) {
    const GLubyte* all = glGetString(GL_EXTENSIONS);
    return (" " + std::string(all ? reinterpret_cast<const char*>(all) : "") + " ")
               .find(" " + std::string(name) + " ") != std::string::npos;
}

template <typename F>
bool lookUp(F& f, const char* name) {
    f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return f != nullptr;
}

bool usable() { return g_supported && !g_disabled && !g_forced && !g_failed; }

// Notes the window when it has changed; false when there is none.
bool noteWindow() {
    if (g_window.changes == Platform::windowChanges()) return true;
    const SDL_Surface* screen = SDL_GetVideoSurface();
    if (!screen || screen->w <= 0 || screen->h <= 0) return false;
    GLint alpha = 0, depth = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &g_window.framebuffer);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    const bool es = !blitFramebuffer;  // takes only the formats of the pixels given
    g_window = {Platform::windowChanges(),
                screen->w,
                screen->h,
                g_window.framebuffer,
                es ? GL_RGBA : alpha > 0 ? GL_RGBA8 : GL_RGB8,
                es ? GL_DEPTH_COMPONENT
                   : depth > 24 ? GL_DEPTH_COMPONENT32 : depth > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                framebufferParameteri && g_window.framebuffer == 0,
                (screen->flags & SDL_FULLSCREEN) != 0};
    return true;
}

// Makes b (again) for the window; false when it cannot be drawn into. The
// window is drawn into afterwards.
bool make(StillScene::Buffers& b) {
    if (b.framebuffer && b.window == g_window.changes) return true;
    if (!b.framebuffer) {
        genFramebuffers(1, &b.framebuffer);
        glGenTextures(1, &b.colour);
        glGenTextures(1, &b.depth);
    }
    b.window = g_window.changes;
    for (const GLuint texture : {b.colour, b.depth}) {
        const bool colour = texture == b.colour;
        glBindTexture(GL_TEXTURE_2D, texture);
        for (const GLenum filter : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER})
            glTexParameteri(GL_TEXTURE_2D, filter, GL_NEAREST);
        for (const GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T})
            glTexParameteri(GL_TEXTURE_2D, wrap, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, colour ? g_window.colourFormat : g_window.depthFormat, g_window.width,
                     g_window.height, 0, colour ? GL_RGBA : GL_DEPTH_COMPONENT,
                     colour ? GL_UNSIGNED_BYTE : GL_UNSIGNED_INT, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    bindFramebuffer(GL_FRAMEBUFFER_EXT, b.framebuffer);
    if (framebufferParameteri) framebufferParameteri(GL_FRAMEBUFFER_EXT, kFramebufferFlipY, g_window.flipped);
    framebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, b.colour, 0);
    framebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, b.depth, 0);
    const GLenum status = checkFramebufferStatus(GL_FRAMEBUFFER_EXT);
    bindFramebuffer(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(g_window.framebuffer));
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT) return true;
    std::cerr << "Still scene: a framebuffer object of " << g_window.width << " x " << g_window.height
              << " is incomplete (status 0x" << std::hex << status << std::dec << "); every frame is drawn in full"
              << std::endl;
    g_failed = true;
    return false;
}

// From one framebuffer into another, which is drawn into afterwards.
void blit(GLuint from, GLuint to, GLbitfield what) {
    bindFramebuffer(GL_READ_FRAMEBUFFER_EXT, from);
    bindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, to);
    const int w = g_window.width, h = g_window.height;
    blitFramebuffer(0, 0, w, h, 0, 0, w, h, what, GL_NEAREST);
    bindFramebuffer(GL_FRAMEBUFFER_EXT, to);
}

// Without a blit: the kept colours drawn into the window texel for pixel,
// unlit and unblended, and the depths written from the depth texture where
// the platform can (in the browser), or drawn again alone.
void drawCopy(const StillScene::Buffers& b, const std::function<void()>& drawStill) {
    Platform::pushEnableBits();
    for (const GLenum off : {GL_DEPTH_TEST, GL_LIGHTING, GL_BLEND, GL_CULL_FACE}) glDisable(off);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, b.colour);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const float bottom = g_window.flipped ? 1.0f : 0.0f, top = 1.0f - bottom;
    TexturedQuads({{0, bottom, -1, -1, 0}, {1, bottom, 1, -1, 0}, {1, top, 1, 1, 0}, {0, top, -1, 1, 0}}).draw();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    Platform::popEnableBits();
    if (Platform::drawDepths(b.depth)) return;
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    drawStill();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace

bool StillScene::probe() {
    if (g_probed) return g_supported && !g_disabled;
    g_probed = true;
    const GLubyte* version = glGetString(GL_VERSION);
    const bool es = version && std::strncmp(reinterpret_cast<const char*>(version), "OpenGL ES 2", 11) == 0;
    g_supported = (es || hasExtension("GL_ARB_framebuffer_object")) && lookUp(genFramebuffers, "glGenFramebuffers") &&
                  lookUp(bindFramebuffer, "glBindFramebuffer") &&
                  lookUp(framebufferTexture2D, "glFramebufferTexture2D") &&
                  lookUp(checkFramebufferStatus, "glCheckFramebufferStatus") &&
                  (es || lookUp(blitFramebuffer, "glBlitFramebuffer"));
    g_drawnCopy = es;
    if (!es && hasExtension("GL_MESA_framebuffer_flip_y")) lookUp(framebufferParameteri, "glFramebufferParameteri");
    const char* off = std::getenv("VELMORAK_NO_STILL_SCENE");
    g_disabled = off && *off && std::strcmp(off, "0") != 0;
    FixedOutput::write(!g_supported ? FixedOutput::kNoFramebuffers
                       : g_disabled ? FixedOutput::kFramebuffersUnused
                                    : FixedOutput::kFramebuffers);
    return g_supported && !g_disabled;
}

void StillScene::forceUncached(bool uncached) { g_forced = uncached; }

void StillScene::forceDrawnCopy(bool drawn) { g_drawnCopy = drawn || !blitFramebuffer; }

StillScene::Counts StillScene::counts() { return g_counts; }

bool StillScene::current() const {
    return _valid && _windowChanges == g_window.changes && _placements == Camera::getInstance()->placements() &&
           std::memcmp(_normal, Platform::normal(), sizeof _normal) == 0;
}

bool StillScene::startFrame() {
    _frameStarted = false;
    if (!usable() || g_drawnCopy || !noteWindow() || !make(g_frame)) return false;
    bindFramebuffer(GL_FRAMEBUFFER_EXT, g_frame.framebuffer);
    g_frameBound = true;
    if (!current()) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return true;
    }
    blit(_buffers.framebuffer, g_frame.framebuffer, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    restoreLeft();
    ++g_counts.restores;
    return _frameStarted = true;
}

void StillScene::draw(const std::function<void()>& drawStill) {
    if (_frameStarted) {
        _frameStarted = false;
        return;
    }
    if (!usable() || !(g_drawnCopy ? noteWindow() : g_frameBound) || !make(_buffers)) {
        if (g_frameBound) bindFramebuffer(GL_FRAMEBUFFER_EXT, g_frame.framebuffer);
        drawStill();
        return;
    }
    if (current()) ++g_counts.restores;
    else record(drawStill);
    if (g_drawnCopy) drawCopy(_buffers, drawStill);
    else blit(_buffers.framebuffer, g_frame.framebuffer, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    restoreLeft();
}

void StillScene::endFrame() {
    if (!g_frameBound) return;
    g_frameBound = false;
    bindFramebuffer(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(g_window.framebuffer));
    if (g_window.fullScreen) glClear(GL_COLOR_BUFFER_BIT);
    blit(g_frame.framebuffer, static_cast<GLuint>(g_window.framebuffer), GL_COLOR_BUFFER_BIT);
}

// Draws the still part into its buffer, noting what for and what it leaves
// current (in OpenGL ES the normal as last given and the texture alone).
void StillScene::record(const std::function<void()>& drawStill) {
    _windowChanges = g_window.changes;
    _placements = Camera::getInstance()->placements();
    std::memcpy(_normal, Platform::normal(), sizeof _normal);
    bindFramebuffer(GL_FRAMEBUFFER_EXT, _buffers.framebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawStill();
    std::memcpy(_leftNormal, Platform::normal(), sizeof _leftNormal);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &_leftTexture);
    if (blitFramebuffer) {
        glGetFloatv(GL_CURRENT_NORMAL, _leftNormal);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, _leftTexCoord);
        _leftTexturing = glIsEnabled(GL_TEXTURE_2D);
    }
    bindFramebuffer(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(g_window.framebuffer));
    _valid = true;
    ++g_counts.recordings;
}

void StillScene::restoreLeft() const {
    Platform::setNormal(_leftNormal);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(_leftTexture));
    if (!blitFramebuffer) return;
    glTexCoord4fv(_leftTexCoord);
    (_leftTexturing ? glEnable : glDisable)(GL_TEXTURE_2D);
}
