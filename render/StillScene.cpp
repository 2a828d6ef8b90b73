#include "render/StillScene.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include <SDL.h>

#include "app/FixedOutput.h"

// The values are the same for the ARB and EXT forms.
#ifndef GL_FRAMEBUFFER
#define GL_FRAMEBUFFER 0x8D40
#endif
#ifndef GL_READ_FRAMEBUFFER
#define GL_READ_FRAMEBUFFER 0x8CA8
#endif
#ifndef GL_DRAW_FRAMEBUFFER
#define GL_DRAW_FRAMEBUFFER 0x8CA9
#endif
#ifndef GL_DRAW_FRAMEBUFFER_BINDING
#define GL_DRAW_FRAMEBUFFER_BINDING 0x8CA6
#endif
#ifndef GL_READ_FRAMEBUFFER_BINDING
#define GL_READ_FRAMEBUFFER_BINDING 0x8CAA
#endif
#ifndef GL_RENDERBUFFER
#define GL_RENDERBUFFER 0x8D41
#endif
#ifndef GL_COLOR_ATTACHMENT0
#define GL_COLOR_ATTACHMENT0 0x8CE0
#endif
#ifndef GL_DEPTH_ATTACHMENT
#define GL_DEPTH_ATTACHMENT 0x8D00
#endif
#ifndef GL_FRAMEBUFFER_COMPLETE
#define GL_FRAMEBUFFER_COMPLETE 0x8CD5
#endif
#ifndef GL_STENCIL_ATTACHMENT
#define GL_STENCIL_ATTACHMENT 0x8D20
#endif
#ifndef GL_DEPTH24_STENCIL8
#define GL_DEPTH24_STENCIL8 0x88F0
#endif
#ifndef GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE
#define GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE 0x8CD0
#endif
#ifndef GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME
#define GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME 0x8CD1
#endif
#ifndef GL_RENDERBUFFER_INTERNAL_FORMAT
#define GL_RENDERBUFFER_INTERNAL_FORMAT 0x8D44
#endif
#ifndef GL_DEPTH_COMPONENT24
#define GL_DEPTH_COMPONENT24 0x81A6
#endif

namespace {

// The framebuffer functions, from SDL_GL_GetProcAddress.
struct Functions {
    void(APIENTRY* genFramebuffers)(GLsizei, GLuint*);
    void(APIENTRY* bindFramebuffer)(GLenum, GLuint);
    void(APIENTRY* framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
    GLenum(APIENTRY* checkFramebufferStatus)(GLenum);
    void(APIENTRY* deleteFramebuffers)(GLsizei, const GLuint*);
    void(APIENTRY* genRenderbuffers)(GLsizei, GLuint*);
    void(APIENTRY* bindRenderbuffer)(GLenum, GLuint);
    void(APIENTRY* renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
    void(APIENTRY* deleteRenderbuffers)(GLsizei, const GLuint*);
    void(APIENTRY* getFramebufferAttachmentParameteriv)(GLenum, GLenum, GLenum, GLint*);
    void(APIENTRY* getRenderbufferParameteriv)(GLenum, GLenum, GLint*);
    void(APIENTRY* blitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
};

Functions g_gl;
bool g_probed = false;
bool g_supported = false;  // what the driver offers
bool g_disabled = false;   // the environment asked for drawing every frame
bool g_forced = false;     // a test asked for it
bool g_failed = false;     // a copy went wrong once: drawn every frame since
StillScene::Counts g_counts = {0, 0};

bool hasExtension(const std::string& extensions, const std::string& name) {
    std::istringstream words(extensions);
    std::string word;
    while (words >> word) {
        if (word == name) return true;
    }
    return false;
}

template <typename F>
bool lookUp(F& f, const std::string& name, const char* suffix) {
    f = reinterpret_cast<F>(SDL_GL_GetProcAddress((name + suffix).c_str()));
    return f != nullptr;
}

bool lookUpAll(const char* suffix) {
    return lookUp(g_gl.genFramebuffers, "glGenFramebuffers", suffix) &&
           lookUp(g_gl.bindFramebuffer, "glBindFramebuffer", suffix) &&
           lookUp(g_gl.framebufferRenderbuffer, "glFramebufferRenderbuffer", suffix) &&
           lookUp(g_gl.checkFramebufferStatus, "glCheckFramebufferStatus", suffix) &&
           lookUp(g_gl.deleteFramebuffers, "glDeleteFramebuffers", suffix) &&
           lookUp(g_gl.genRenderbuffers, "glGenRenderbuffers", suffix) &&
           lookUp(g_gl.bindRenderbuffer, "glBindRenderbuffer", suffix) &&
           lookUp(g_gl.renderbufferStorage, "glRenderbufferStorage", suffix) &&
           lookUp(g_gl.deleteRenderbuffers, "glDeleteRenderbuffers", suffix) &&
           lookUp(g_gl.getFramebufferAttachmentParameteriv, "glGetFramebufferAttachmentParameteriv", suffix) &&
           lookUp(g_gl.getRenderbufferParameteriv, "glGetRenderbufferParameteriv", suffix) &&
           lookUp(g_gl.blitFramebuffer, "glBlitFramebuffer", suffix);
}

bool usable() { return g_supported && !g_disabled && !g_forced && !g_failed; }

void clearErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

}  // namespace

bool StillScene::probe() {
    if (g_probed) return g_supported && !g_disabled;
    g_probed = true;
    const GLubyte* raw = glGetString(GL_EXTENSIONS);
    const std::string extensions = raw ? reinterpret_cast<const char*>(raw) : "";
    if (hasExtension(extensions, "GL_ARB_framebuffer_object")) {
        g_supported = lookUpAll("");
    }
    if (!g_supported && hasExtension(extensions, "GL_EXT_framebuffer_object") &&
        hasExtension(extensions, "GL_EXT_framebuffer_blit")) {
        g_supported = lookUpAll("EXT");
    }
    const char* off = std::getenv("VELMORAK_NO_STILL_SCENE");
    g_disabled = off && *off && std::strcmp(off, "0") != 0;
    if (!g_supported) FixedOutput::write(FixedOutput::kNoFramebuffers);
    else if (g_disabled) FixedOutput::write(FixedOutput::kFramebuffersUnused);
    else FixedOutput::write(FixedOutput::kFramebuffers);
    return g_supported && !g_disabled;
}

void StillScene::forceUncached(bool uncached) { g_forced = uncached; }

StillScene::Counts StillScene::counts() { return g_counts; }

StillScene::StillScene()
    : _valid(false), _frameStarted(false), _leftovers(), _checked(false), _otherDepth(false), _key(), _framebuffer(0), _colour(0), _depth(0), _width(0), _height(0) {}

StillScene::Key StillScene::currentKey() {
    Key k;
    std::memset(&k, 0, sizeof k);  // padding included, so that keys compare bytewise
    glGetIntegerv(GL_VIEWPORT, k.viewport);
    glGetFloatv(GL_PROJECTION_MATRIX, k.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, k.modelview);
    glGetFloatv(GL_CURRENT_COLOR, k.colour);
    glGetFloatv(GL_CURRENT_NORMAL, k.normal);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &k.drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &k.readFramebuffer);
    if (const SDL_Surface* screen = SDL_GetVideoSurface()) {
        k.width = screen->w;
        k.height = screen->h;
        k.flags = screen->flags & SDL_FULLSCREEN;
    }
    return k;
}

bool StillScene::sameKey(const Key& a, const Key& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool StillScene::makeBuffers(int width, int height) {
    if (_framebuffer && width == _width && height == _height) return true;
    // (_width is 0 after a failed copy: the buffers are made again.)
    if (_framebuffer) {
        g_gl.deleteFramebuffers(1, &_framebuffer);
        g_gl.deleteRenderbuffers(1, &_colour);
        g_gl.deleteRenderbuffers(1, &_depth);
        _framebuffer = _colour = _depth = 0;
    }
    // A depth buffer can only be copied into one of the same format.
    GLint alphaBits = 0, stencilBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    GLenum depthFormat = stencilBits > 0 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    GLint frameBuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &frameBuffer);
    if (frameBuffer != 0) {
        // The window is itself a framebuffer object (SDL's scaling does
        // that): take its depth buffer's format.
        GLint kind = 0, name = 0;
        g_gl.getFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &kind);
        g_gl.getFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        if (kind == GL_RENDERBUFFER && name != 0) {
            GLint format = 0;
            g_gl.bindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(name));
            g_gl.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
            g_gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
            if (format != 0) depthFormat = static_cast<GLenum>(format);
        }
    }
    // The bit counts do not tell a depth buffer with stencil from one
    // without: the second attempt takes the other.
    if (_otherDepth) depthFormat = depthFormat == GL_DEPTH24_STENCIL8 ? GL_DEPTH_COMPONENT24 : GL_DEPTH24_STENCIL8;
    GLint previousDraw = 0, previousRead = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    g_gl.genRenderbuffers(1, &_colour);
    g_gl.bindRenderbuffer(GL_RENDERBUFFER, _colour);
    g_gl.renderbufferStorage(GL_RENDERBUFFER, alphaBits > 0 ? GL_RGBA8 : GL_RGB8, width, height);
    g_gl.genRenderbuffers(1, &_depth);
    g_gl.bindRenderbuffer(GL_RENDERBUFFER, _depth);
    g_gl.renderbufferStorage(GL_RENDERBUFFER, depthFormat, width, height);
    g_gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    g_gl.genFramebuffers(1, &_framebuffer);
    g_gl.bindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    g_gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colour);
    g_gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depth);
    if (depthFormat == GL_DEPTH24_STENCIL8)
        g_gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depth);
    const GLenum status = g_gl.checkFramebufferStatus(GL_FRAMEBUFFER);
    g_gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    g_gl.bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    _width = width;
    _height = height;
    _checked = false;
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::cerr << "Still scene: offscreen buffer of " << width << " x " << height
                  << " is incomplete (status 0x" << std::hex << status << std::dec << "); drawn every frame"
                  << std::endl;
        g_failed = true;
        return false;
    }
    return true;
}

bool StillScene::copyToFrame() {
    // Draw framebuffer: the frame's, as bound; read framebuffer: ours.
    if (!_checked) clearErrors();
    g_gl.bindFramebuffer(GL_READ_FRAMEBUFFER, _framebuffer);
    g_gl.blitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
                         GL_NEAREST);
    g_gl.bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(_key.readFramebuffer));
    if (_checked) return true;
    _checked = true;
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return true;
    _valid = false;
    if (!_otherDepth) {
        // Most likely depth buffers of different formats: made again with
        // the other one the next time.
        _otherDepth = true;
        _width = _height = 0;
        return false;
    }
    std::cerr << "Still scene: copying " << _key.width << " x " << _key.height
              << " pixels into the frame failed (OpenGL error 0x" << std::hex << error << std::dec
              << "); drawn every frame" << std::endl;
    g_failed = true;
    return false;
}

bool StillScene::restore() {
    if (!usable() || !_valid) return false;
    const Key now = currentKey();
    if (!sameKey(now, _key)) {
        _valid = false;
        return false;
    }
    if (!copyToFrame()) return false;
    glNormal3fv(_leftovers.normal);
    glTexCoord4fv(_leftovers.texCoord);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(_leftovers.texture));
    if (_leftovers.texturing) glEnable(GL_TEXTURE_2D);
    else glDisable(GL_TEXTURE_2D);
    ++g_counts.restores;
    return true;
}

bool StillScene::beginRecording() {
    _valid = false;
    if (!usable()) return false;
    _key = currentKey();
    if (_key.width <= 0 || _key.height <= 0) return false;
    // A depth buffer can only be copied into one of the same format, and
    // the format of a window's own depth buffer cannot be asked for (with
    // classic SDL the window is one): such a frame is drawn in full.
    if (_key.drawFramebuffer == 0) return false;
    if (!makeBuffers(_key.width, _key.height)) return false;
    g_gl.bindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

bool StillScene::endRecording() {
    glGetFloatv(GL_CURRENT_NORMAL, _leftovers.normal);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, _leftovers.texCoord);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &_leftovers.texture);
    _leftovers.texturing = glIsEnabled(GL_TEXTURE_2D);
    g_gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(_key.drawFramebuffer));
    _valid = true;
    ++g_counts.recordings;
    return copyToFrame();
}

bool StillScene::startFrame() {
    // Only a framebuffer object is known to be the window surface's size, so
    // that the copy covers all of it; a window's own framebuffer may be larger
    // (full screen) and is cleared.
    GLint frameBuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &frameBuffer);
    _frameStarted = frameBuffer != 0 && restore();
    return _frameStarted;
}

void StillScene::draw(const std::function<void()>& drawStill) {
    if (_frameStarted) {
        _frameStarted = false;
        return;
    }
    if (restore()) return;
    if (beginRecording()) {
        drawStill();
        if (endRecording()) return;
    }
    drawStill();
}
