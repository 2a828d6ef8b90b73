#include "render/StillScene.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include <SDL.h>

#include "app/Platform.h"
#include "camera/Camera.h"

namespace {

// The framebuffer functions, from SDL_GL_GetProcAddress. SDL's OpenGL header
// names their types and values in the EXT form only; the ARB functions have
// the same types and take the same values.
PFNGLGENFRAMEBUFFERSEXTPROC genFramebuffers;
PFNGLDELETEFRAMEBUFFERSEXTPROC deleteFramebuffers;
PFNGLBINDFRAMEBUFFEREXTPROC bindFramebuffer;
PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC framebufferRenderbuffer;
PFNGLFRAMEBUFFERTEXTURE2DEXTPROC framebufferTexture2D;
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC checkFramebufferStatus;
PFNGLGENRENDERBUFFERSEXTPROC genRenderbuffers;
PFNGLDELETERENDERBUFFERSEXTPROC deleteRenderbuffers;
PFNGLBINDRENDERBUFFEREXTPROC bindRenderbuffer;
PFNGLRENDERBUFFERSTORAGEEXTPROC renderbufferStorage;
PFNGLBLITFRAMEBUFFEREXTPROC blitFramebuffer;

bool g_probed = false;
bool g_supported = false;  // what the driver offers
bool g_disabled = false;   // the environment asked for drawing every frame
bool g_forced = false;     // a test asked for it
bool g_failed = false;     // a buffer could not be made: drawn every frame since
bool g_drawnCopy = false;  // no blit (OpenGL ES 2, WebGL 1): the copy is drawn
StillScene::Counts g_counts = {0, 0};

// The window, as it was when it last changed, and the game's frame for it.
struct Window {
    bool known;
    unsigned long changes;  // Platform::windowChanges() then
    int width, height;
    GLuint framebuffer;     // what draws into the window: 0, or SDL's own framebuffer object
    GLenum colourFormat;    // as precise as the window's colours, with alpha where they have it
    GLenum depthFormat;     // as precise as the window's depths: the same ones pass the depth test
    bool fullScreen;        // then the window may be larger than the frame
};
Window g_window = {false, 0, 0, 0, 0, GL_RGBA8, GL_DEPTH_COMPONENT24, false};
StillScene::Buffers g_frame = {0, 0, 0, 0, 0, 0, 0, false};
bool g_frameBound = false;  // this frame is drawn into g_frame

bool hasExtension(const std::string& extensions, const std::string& name) {
    std::istringstream words(extensions);
    std::string word;
    while (words >> word) {
        if (word == name) return true;
    }
    return false;
}

template <typename F>
bool lookUp(F& f, const char* name, const char* suffix) {
    f = reinterpret_cast<F>(SDL_GL_GetProcAddress((std::string(name) + suffix).c_str()));
    return f != nullptr;
}

bool lookUpAll(const char* suffix, bool blit) {
    return lookUp(genFramebuffers, "glGenFramebuffers", suffix) &&
           lookUp(deleteFramebuffers, "glDeleteFramebuffers", suffix) &&
           lookUp(bindFramebuffer, "glBindFramebuffer", suffix) &&
           lookUp(framebufferRenderbuffer, "glFramebufferRenderbuffer", suffix) &&
           lookUp(framebufferTexture2D, "glFramebufferTexture2D", suffix) &&
           lookUp(checkFramebufferStatus, "glCheckFramebufferStatus", suffix) &&
           lookUp(genRenderbuffers, "glGenRenderbuffers", suffix) &&
           lookUp(deleteRenderbuffers, "glDeleteRenderbuffers", suffix) &&
           lookUp(bindRenderbuffer, "glBindRenderbuffer", suffix) &&
           lookUp(renderbufferStorage, "glRenderbufferStorage", suffix) &&
           (!blit || lookUp(blitFramebuffer, "glBlitFramebuffer", suffix));
}

bool usable() { return g_supported && !g_disabled && !g_forced && !g_failed; }

// Colours and depths of one buffer into another of the same size and formats.
void copy(const StillScene::Buffers& from, const StillScene::Buffers& to) {
    bindFramebuffer(GL_READ_FRAMEBUFFER_EXT, from.framebuffer);
    bindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, to.framebuffer);
    blitFramebuffer(0, 0, from.width, from.height, 0, 0, to.width, to.height,
                    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    bindFramebuffer(GL_FRAMEBUFFER_EXT, to.framebuffer);
}

// Notes the window when it has changed; false when there is none.
bool noteWindow() {
    if (!g_window.known || g_window.changes != Platform::windowChanges()) {
        const SDL_Surface* screen = SDL_GetVideoSurface();
        if (!screen || screen->w <= 0 || screen->h <= 0) return false;
        GLint framebuffer = 0, alphaBits = 0, depthBits = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &framebuffer);
        glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
        glGetIntegerv(GL_DEPTH_BITS, &depthBits);
        g_window = {true,
                    Platform::windowChanges(),
                    screen->w,
                    screen->h,
                    static_cast<GLuint>(framebuffer),
                    alphaBits > 0 ? GLenum(GL_RGBA8) : GLenum(GL_RGB8),
                    depthBits > 24 ? GLenum(GL_DEPTH_COMPONENT32) : depthBits > 16 ? GLenum(GL_DEPTH_COMPONENT24)
                                                                                  : GLenum(GL_DEPTH_COMPONENT16),
                    (screen->flags & SDL_FULLSCREEN) != 0};
    }
    return true;
}

// Draws this frame into the game's framebuffer for the window; false when
// that cannot be.
bool bindFrame() {
    if (!noteWindow() || !g_frame.make(g_window.width, g_window.height)) return false;
    bindFramebuffer(GL_FRAMEBUFFER_EXT, g_frame.framebuffer);
    g_frameBound = true;
    return true;
}

}  // namespace

bool StillScene::probe() {
    if (g_probed) return g_supported && !g_disabled;
    g_probed = true;
    const GLubyte* raw = glGetString(GL_EXTENSIONS);
    const std::string extensions = raw ? reinterpret_cast<const char*>(raw) : "";
    const GLubyte* version = glGetString(GL_VERSION);
    if (hasExtension(extensions, "GL_ARB_framebuffer_object")) g_supported = lookUpAll("", true);
    if (!g_supported && hasExtension(extensions, "GL_EXT_framebuffer_object") &&
        hasExtension(extensions, "GL_EXT_framebuffer_blit")) {
        g_supported = lookUpAll("EXT", true);
    }
    // OpenGL ES 2 (WebGL 1) has framebuffer objects but no blit.
    if (!g_supported && version && std::strncmp(reinterpret_cast<const char*>(version), "OpenGL ES 2", 11) == 0) {
        g_supported = g_drawnCopy = lookUpAll("", false);
    }
    const char* off = std::getenv("VELMORAK_NO_STILL_SCENE");
    g_disabled = off && *off && std::strcmp(off, "0") != 0;
    if (!g_supported) std::cout << "framebuffer objects not supported" << std::endl;
    else if (g_disabled) std::cout << "framebuffer objects not used" << std::endl;
    else std::cout << "framebuffer objects supported" << std::endl;
    return g_supported && !g_disabled;
}

void StillScene::forceUncached(bool uncached) { g_forced = uncached; }

void StillScene::forceDrawnCopy(bool drawn) { g_drawnCopy = drawn; }

StillScene::Counts StillScene::counts() { return g_counts; }

bool StillScene::Buffers::make(int w, int h) {
    if (framebuffer && w == width && h == height && colourFormat == g_window.colourFormat &&
        depthFormat == g_window.depthFormat && texture == g_drawnCopy)
        return true;
    if (framebuffer) {
        deleteFramebuffers(1, &framebuffer);
        if (texture) {
            glDeleteTextures(1, &colour);
            glDeleteTextures(1, &depth);
        } else {
            deleteRenderbuffers(1, &colour);
            deleteRenderbuffers(1, &depth);
        }
    }
    // A copy that is drawn is drawn from textures.
    texture = g_drawnCopy;
    genFramebuffers(1, &framebuffer);
    bindFramebuffer(GL_FRAMEBUFFER_EXT, framebuffer);
    if (texture) {
        const auto make = [w, h](GLuint& name, GLenum format, GLenum type) {
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, format, type, nullptr);
        };
        make(colour, GL_RGBA, GL_UNSIGNED_BYTE);
        make(depth, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
        glBindTexture(GL_TEXTURE_2D, 0);
        framebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colour, 0);
        framebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, depth, 0);
    } else {
        genRenderbuffers(1, &colour);
        bindRenderbuffer(GL_RENDERBUFFER_EXT, colour);
        renderbufferStorage(GL_RENDERBUFFER_EXT, g_window.colourFormat, w, h);
        genRenderbuffers(1, &depth);
        bindRenderbuffer(GL_RENDERBUFFER_EXT, depth);
        renderbufferStorage(GL_RENDERBUFFER_EXT, g_window.depthFormat, w, h);
        bindRenderbuffer(GL_RENDERBUFFER_EXT, 0);
        framebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);
        framebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
    }
    const GLenum status = checkFramebufferStatus(GL_FRAMEBUFFER_EXT);
    bindFramebuffer(GL_FRAMEBUFFER_EXT, g_window.framebuffer);
    width = w;
    height = h;
    colourFormat = g_window.colourFormat;
    depthFormat = g_window.depthFormat;
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT) return true;
    std::cerr << "Still scene: a framebuffer object of " << w << " x " << h << " is incomplete (status 0x"
              << std::hex << status << std::dec << "); every frame is drawn in full" << std::endl;
    g_failed = true;
    return false;
}

StillScene::StillScene()
    : _valid(false), _frameStarted(false), _windowChanges(0), _placements(0), _normal(), _leftNormal(),
      _leftTexCoord(), _leftTexture(0), _leftTexturing(GL_FALSE), _buffers{0, 0, 0, 0, 0, 0, 0, false} {}

void StillScene::invalidate() { _valid = false; }

bool StillScene::current() const {
    const GLfloat* normal = Platform::normal();
    return _valid && _windowChanges == g_window.changes && _placements == Camera::getInstance()->placements() &&
           std::memcmp(_normal, normal, sizeof _normal) == 0;
}

bool StillScene::startFrame() {
    _frameStarted = false;
    if (!usable() || g_drawnCopy || !bindFrame()) return false;
    if (!current()) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return true;
    }
    copy(_buffers, g_frame);
    Platform::setNormal(_leftNormal);
    glTexCoord4fv(_leftTexCoord);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(_leftTexture));
    if (_leftTexturing) glEnable(GL_TEXTURE_2D);
    else glDisable(GL_TEXTURE_2D);
    ++g_counts.restores;
    _frameStarted = true;
    return true;
}

void StillScene::draw(const std::function<void()>& drawStill) {
    if (_frameStarted) {
        _frameStarted = false;
        return;
    }
    if (g_drawnCopy) {
        drawCopy(drawStill);
        return;
    }
    if (!g_frameBound || !usable() || !_buffers.make(g_frame.width, g_frame.height)) {
        if (g_frameBound) bindFramebuffer(GL_FRAMEBUFFER_EXT, g_frame.framebuffer);
        drawStill();
        return;
    }
    _windowChanges = g_window.changes;
    _placements = Camera::getInstance()->placements();
    std::memcpy(_normal, Platform::normal(), sizeof _normal);
    bindFramebuffer(GL_FRAMEBUFFER_EXT, _buffers.framebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawStill();
    glGetFloatv(GL_CURRENT_NORMAL, _leftNormal);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, _leftTexCoord);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &_leftTexture);
    _leftTexturing = glIsEnabled(GL_TEXTURE_2D);
    Platform::setNormal(_leftNormal);
    copy(_buffers, g_frame);
    _valid = true;
    ++g_counts.recordings;
}

void StillScene::endFrame() {
    if (!g_frameBound) return;
    g_frameBound = false;
    bindFramebuffer(GL_READ_FRAMEBUFFER_EXT, g_frame.framebuffer);
    bindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, g_window.framebuffer);
    if (g_window.fullScreen) glClear(GL_COLOR_BUFFER_BIT);
    blitFramebuffer(0, 0, g_frame.width, g_frame.height, 0, 0, g_frame.width, g_frame.height, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
    bindFramebuffer(GL_FRAMEBUFFER_EXT, g_window.framebuffer);
}

// Without a blit: the still part is drawn into its buffer once, and each
// frame its colours are drawn into the window from there, and its depths
// either written from there too (Platform::drawDepths, in the browser) or
// drawn again alone. The colours of the window are the buffer's to the
// bit: the texture is shown texel for pixel, unlit and unblended.
void StillScene::drawCopy(const std::function<void()>& drawStill) {
    if (!usable() || !noteWindow() || !_buffers.make(g_window.width, g_window.height)) {
        drawStill();
        return;
    }
    if (!current()) {
        _windowChanges = g_window.changes;
        _placements = Camera::getInstance()->placements();
        std::memcpy(_normal, Platform::normal(), sizeof _normal);
        bindFramebuffer(GL_FRAMEBUFFER_EXT, _buffers.framebuffer);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawStill();
        std::memcpy(_leftNormal, Platform::normal(), sizeof _leftNormal);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &_leftTexture);
        bindFramebuffer(GL_FRAMEBUFFER_EXT, g_window.framebuffer);
        // The window's copy is lit by the same normal.
        Platform::setNormal(_normal);
        drawStill();
        _valid = true;
        ++g_counts.recordings;
        return;
    }
    const int w = _buffers.width, h = _buffers.height;
    Platform::pushEnableBits();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, _buffers.colour);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 0);
    glVertex3f(0, 0, 0);
    glTexCoord2f(1, 0);
    glVertex3f(static_cast<GLfloat>(w), 0, 0);
    glTexCoord2f(0, 1);
    glVertex3f(0, static_cast<GLfloat>(h), 0);
    glTexCoord2f(1, 1);
    glVertex3f(static_cast<GLfloat>(w), static_cast<GLfloat>(h), 0);
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    Platform::popEnableBits();
    if (Platform::drawDepths(_buffers.depth)) {
        Platform::setNormal(_leftNormal);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(_leftTexture));
    } else {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        drawStill();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    ++g_counts.restores;
}
