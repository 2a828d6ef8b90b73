#include "render/StillScene.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>

#include <SDL.h>

#include "app/FixedOutput.h"
#include "app/Platform.h"
#include "camera/Camera.h"

// Mesa keeps a window's own framebuffer top row first and a framebuffer
// object bottom row first, and rasterises them mirrored (colours round one
// unit apart, edge pixels fall to the other side). So where the window has
// its own framebuffer, not one of SDL's objects, the game's buffers take its
// order of rows (MESA_framebuffer_flip_y; SDL's header lacks the enum).

namespace {

constexpr GLenum kFramebufferFlipY = 0x8BBB;  // GL_FRAMEBUFFER_FLIP_Y_MESA

// The ARB (core, OpenGL ES 2) functions; SDL's header has their EXT types.
PFNGLGENFRAMEBUFFERSEXTPROC genFramebuffers;
PFNGLBINDFRAMEBUFFEREXTPROC bindFramebuffer;
PFNGLFRAMEBUFFERTEXTURE2DEXTPROC framebufferTexture2D;
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC checkFramebufferStatus;
PFNGLBLITFRAMEBUFFEREXTPROC blitFramebuffer;                   // none in OpenGL ES 2
void(APIENTRY* framebufferParameteri)(GLenum, GLenum, GLint);  // where rows can be flipped

bool g_probed = false, g_supported = false;  // what the driver offers, until a buffer cannot be made
bool g_es = false;                           // WebGL 1 (OpenGL ES 2) in the browser: copies are drawn
bool g_disabled = false;                     // the environment asked for drawing every frame
bool g_forced = false;                       // a test asked for it
StillScene::Counts g_counts = {0, 0};

struct Window {                    // as it was when it last changed
    unsigned long changes = ~0ul;  // Platform::windowChanges() then
    int width = 0, height = 0;
    GLint framebuffer = 0;    // 0, or SDL's own framebuffer object
    GLint depthFormat = 0;    // as precise as the window's: the same depths pass
    bool fullScreen = false;  // then the window may be larger than the frame
} g_window;
StillScene::Buffers g_frame;  // the game's frame, where copies are blits
bool g_frameBound = false;    // this frame is drawn into it

// Where frames are drawn: the game's frame, or, where copies are drawn and
// so take any depth buffer, the window itself.
GLuint frame() { return g_es ? static_cast<GLuint>(g_window.framebuffer) : g_frame.framebuffer; }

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

// Notes the window when it has changed; false when there is none.
bool noteWindow() {
    if (g_window.changes == Platform::windowChanges()) return true;
    const SDL_Surface* screen = SDL_GetVideoSurface();
    if (!screen || screen->w <= 0 || screen->h <= 0) return false;
    GLint framebuffer = 0, depth = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    g_window = {Platform::windowChanges(), screen->w, screen->h, framebuffer,
                g_es         ? GL_DEPTH_COMPONENT  // takes only the format of the pixels given
                : depth > 24 ? GL_DEPTH_COMPONENT32
                : depth > 16 ? GL_DEPTH_COMPONENT24
                             : GL_DEPTH_COMPONENT16,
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
    glBindTexture(GL_TEXTURE_2D, b.colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, g_window.width, g_window.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, b.depth);
    glTexImage2D(GL_TEXTURE_2D, 0, g_window.depthFormat, g_window.width, g_window.height, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    bindFramebuffer(GL_FRAMEBUFFER_EXT, b.framebuffer);
    if (framebufferParameteri) framebufferParameteri(GL_FRAMEBUFFER_EXT, kFramebufferFlipY, g_window.framebuffer == 0);
    framebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, b.colour, 0);
    framebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, b.depth, 0);
    const GLenum status = checkFramebufferStatus(GL_FRAMEBUFFER_EXT);
    bindFramebuffer(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(g_window.framebuffer));
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT) return true;
    std::cerr << "Still scene: a framebuffer object of " << g_window.width << " x " << g_window.height
              << " is incomplete (status 0x" << std::hex << status << std::dec << "); every frame is drawn in full"
              << std::endl;
    g_supported = false;  // drawn every frame from now on
    return false;
}

// The colours (and depths) of from into another framebuffer, which is drawn
// into afterwards: blitted, or drawn where there is no blit (there frames
// are drawn into the window, so only the kept copy with its depths is).
void copy(const StillScene::Buffers& from, GLuint to, bool depths) {
    if (blitFramebuffer) {
        bindFramebuffer(GL_READ_FRAMEBUFFER_EXT, from.framebuffer);
        bindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, to);
        const int w = g_window.width, h = g_window.height;
        blitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT | (depths ? GL_DEPTH_BUFFER_BIT : 0), GL_NEAREST);
    }
    bindFramebuffer(GL_FRAMEBUFFER_EXT, to);
    if (!blitFramebuffer) Platform::drawCopy(from.colour, from.depth);
}

}  // namespace

bool StillScene::probe() {
    if (g_probed) return g_supported && !g_disabled;
    g_probed = true;
    g_es = Platform::inBrowser();
    g_supported = (g_es ? hasExtension("EXT_frag_depth") && hasExtension("WEBGL_depth_texture")
                        : hasExtension("GL_ARB_framebuffer_object") && lookUp(blitFramebuffer, "glBlitFramebuffer")) &&
                  lookUp(genFramebuffers, "glGenFramebuffers") && lookUp(bindFramebuffer, "glBindFramebuffer") &&
                  lookUp(framebufferTexture2D, "glFramebufferTexture2D") &&
                  lookUp(checkFramebufferStatus, "glCheckFramebufferStatus");
    if (hasExtension("GL_MESA_framebuffer_flip_y")) lookUp(framebufferParameteri, "glFramebufferParameteri");
    const char* off = std::getenv("VELMORAK_NO_STILL_SCENE");
    g_disabled = off && *off && std::strcmp(off, "0") != 0;
    FixedOutput::write(!g_supported ? FixedOutput::kNoFramebuffers
                       : g_disabled ? FixedOutput::kFramebuffersUnused
                                    : FixedOutput::kFramebuffers);
    return g_supported && !g_disabled;
}

void StillScene::forceUncached(bool uncached) { g_forced = uncached; }

StillScene::Counts StillScene::counts() { return g_counts; }

bool StillScene::startFrame() {
    _copied = false;
    g_frameBound =
        g_supported && !g_disabled && !g_forced && noteWindow() && (g_es || make(g_frame)) && make(_buffers);
    if (!g_frameBound) return false;
    bindFramebuffer(GL_FRAMEBUFFER_EXT, frame());
    if (!_valid || _windowChanges != g_window.changes || _placements != Camera::getInstance()->placements() ||
        std::memcmp(_normal, Platform::normal(), sizeof _normal) != 0) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return true;
    }
    copy(_buffers, frame(), true);
    Platform::setNormal(_leftNormal);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(_leftTexture));
    if (!g_es) {
        glTexCoord4fv(_leftTexCoord);
        (_leftTexturing ? glEnable : glDisable)(GL_TEXTURE_2D);
    }
    ++g_counts.restores;
    return _copied = true;
}

void StillScene::draw(const std::function<void()>& drawStill) {
    if (std::exchange(_copied, false)) return;
    _valid = g_frameBound;
    if (!_valid) return drawStill();
    // Drawn into the kept buffer, noting what for and what it leaves current
    // (the browser's emulation keeps no current normal beyond Platform's, and
    // cannot tell texture coordinates or texturing); Platform::normal()
    // becomes the normal left, as after a copy.
    _windowChanges = g_window.changes;
    _placements = Camera::getInstance()->placements();
    std::memcpy(_normal, Platform::normal(), sizeof _normal);
    bindFramebuffer(GL_FRAMEBUFFER_EXT, _buffers.framebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawStill();
    std::memcpy(_leftNormal, Platform::normal(), sizeof _normal);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &_leftTexture);
    if (!g_es) {
        glGetFloatv(GL_CURRENT_NORMAL, _leftNormal);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, _leftTexCoord);
        _leftTexturing = glIsEnabled(GL_TEXTURE_2D);
    }
    Platform::setNormal(_leftNormal);
    copy(_buffers, frame(), true);
    ++g_counts.recordings;
}

void StillScene::endFrame() {
    if (!std::exchange(g_frameBound, false) || g_es) return;
    const GLuint window = static_cast<GLuint>(g_window.framebuffer);
    bindFramebuffer(GL_FRAMEBUFFER_EXT, window);
    if (g_window.fullScreen) glClear(GL_COLOR_BUFFER_BIT);
    copy(g_frame, window, false);
}
