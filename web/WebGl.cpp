#include "web/WebGl.h"

#include <cmath>
#include <vector>

extern "C" {
void glGenerateMipmap(GLenum target);
// Defined in library_velmorak.js.
void velmorak_current_normal(GLfloat x, GLfloat y, GLfloat z);
}

namespace {

// The capabilities whose enable bits the emulation keeps and the game
// toggles; GL_TEXTURE_2D is not one (the emulation textures whatever comes
// with texture coordinates).
const GLenum kEnableBits[] = {GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING, GL_LIGHT0};
const int kEnableCount = sizeof(kEnableBits) / sizeof(kEnableBits[0]);

struct EnableState {
    bool on[kEnableCount];
};
std::vector<EnableState> g_attribStack;

bool isPowerOfTwo(GLsizei n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

namespace webgl {

void pushEnableBits() {
    EnableState state;
    for (int i = 0; i < kEnableCount; ++i) state.on[i] = glIsEnabled(kEnableBits[i]) != GL_FALSE;
    g_attribStack.push_back(state);
}

void popEnableBits() {
    if (g_attribStack.empty()) return;
    const EnableState state = g_attribStack.back();
    g_attribStack.pop_back();
    for (int i = 0; i < kEnableCount; ++i) {
        if (state.on[i]) glEnable(kEnableBits[i]);
        else glDisable(kEnableBits[i]);
    }
}

// WebGL 1 builds mipmaps itself, for power-of-two sizes only; any other size
// falls back to a texture without them, clamped at its edges (WebGL 1 samples
// a repeating one of such a size as black).
void buildMipmaps(GLenum format, GLsizei width, GLsizei height, const void* pixels) {
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    if (isPowerOfTwo(width) && isPowerOfTwo(height)) {
        glGenerateMipmap(GL_TEXTURE_2D);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

void lookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY, GLdouble centreZ,
            GLdouble upX, GLdouble upY, GLdouble upZ) {
    double f[3] = {centreX - eyeX, centreY - eyeY, centreZ - eyeZ};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    if (fl == 0.0) return;
    for (double& c : f) c /= fl;
    // s = f x up, normalised; u = s x f.
    double s[3] = {f[1] * upZ - f[2] * upY, f[2] * upX - f[0] * upZ, f[0] * upY - f[1] * upX};
    const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    if (sl == 0.0) return;
    for (double& c : s) c /= sl;
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    // Column-major: the rows of the rotation are s, u and -f.
    const GLfloat m[16] = {
        static_cast<GLfloat>(s[0]), static_cast<GLfloat>(u[0]), static_cast<GLfloat>(-f[0]), 0.0f,
        static_cast<GLfloat>(s[1]), static_cast<GLfloat>(u[1]), static_cast<GLfloat>(-f[1]), 0.0f,
        static_cast<GLfloat>(s[2]), static_cast<GLfloat>(u[2]), static_cast<GLfloat>(-f[2]), 0.0f,
        0.0f,                       0.0f,                       0.0f,                        1.0f,
    };
    glMultMatrixf(m);
    glTranslatef(static_cast<GLfloat>(-eyeX), static_cast<GLfloat>(-eyeY), static_cast<GLfloat>(-eyeZ));
}

void setNormal(GLfloat x, GLfloat y, GLfloat z) { velmorak_current_normal(x, y, z); }

void colour(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    glColor4f(red, green, blue, alpha);
    const GLfloat material[4] = {red, green, blue, alpha};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material);
}

}  // namespace webgl
