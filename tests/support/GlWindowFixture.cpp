/*
 * Opens the shared SDL window and gives tests ways to reset, read back and compare what OpenGL
 * drew. open() has to succeed before the other OpenGL functions are called, because they work on
 * the context it makes current. Pixels come from the back buffer, so they must be read before a
 * buffer swap. capturePolygons takes another path: it runs the drawing code in feedback mode,
 * where OpenGL returns transformed vertices and leaves the framebuffer alone.
 */
#include "tests/support/GlWindowFixture.h"

#include <algorithm>
#include <cstdlib>

namespace glwindow {

bool open(std::string* why) {
    // Both results last for the whole process. After a failure SDL is not tried again; later calls
    // return the first reason.
    static bool opened = false;
    static std::string failure;
    if (opened) return true;
    if (!failure.empty()) {
        if (why) *why = failure;
        return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        failure = std::string("SDL video did not start: ") + SDL_GetError();
    } else {
        // SDL applies these attributes when it creates the context, so they have to come before
        // SDL_SetVideoMode.
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        if (SDL_SetVideoMode(1024, 768, 24, SDL_OPENGL) == nullptr) {
            failure = std::string("no 1024 x 768 OpenGL window: ") + SDL_GetError();
        } else {
            // Registered only now, after the OpenGL driver has loaded, so that
            // SDL closes the context before the driver's own exit handlers run.
            std::atexit(SDL_Quit);
        }
    }
    if (!failure.empty()) {
        if (why) *why = failure;
        return false;
    }
    opened = true;
    return true;
}

void resetState() {
    glViewport(0, 0, 1024, 768);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Each of these flags changes the colour, coverage or visibility of what is drawn, so one left
    // on by a test would alter the next one's pixels.
    const GLenum flags[] = {GL_DEPTH_TEST, GL_TEXTURE_2D, GL_CULL_FACE, GL_BLEND,     GL_LIGHTING,
                            GL_LIGHT0,     GL_NORMALIZE,  GL_COLOR_MATERIAL, GL_POLYGON_SMOOTH};
    for (GLenum flag : flags) glDisable(flag);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glReadBuffer(GL_BACK);
    glDrawBuffer(GL_BACK);
}

Rgb readPixel(int x, int y) {
    unsigned char rgba[4] = {0, 0, 0, 0};
    glFinish();
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return Rgb{rgba[0], rgba[1], rgba[2]};
}

std::vector<unsigned char> readFrame() {
    std::vector<unsigned char> rgb(1024 * 768 * 3);
    glFinish();
    // Alignment 1 stores rows without padding, which is the layout the vector is sized for.
    // Afterwards the value 4 from resetState() is put back.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1024, 768, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return rgb;
}

int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    // Frames of unequal size count as wholly different: the result is the pixel count of the
    // larger one.
    if (a.size() != b.size()) return static_cast<int>(std::max(a.size(), b.size()) / 3);
    int differing = 0;
    for (std::size_t i = 0; i + 2 < a.size(); i += 3) {
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++differing;
    }
    return differing;
}

std::vector<std::vector<FeedbackVertex>> capturePolygons(void (*draw)(void*), void* context) {
    // 3 + 4 + 4 floats per vertex; room for a few thousand polygons.
    std::vector<GLfloat> buffer(1 << 20);
    // OpenGL requires the buffer to be named before feedback mode is entered.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw(context);
    // Leaving feedback mode returns the number of floats written, or a negative number if they did
    // not fit. In that case the loop below does not run and the result is empty.
    const GLint count = glRenderMode(GL_RENDER);

    std::vector<std::vector<FeedbackVertex>> polygons;
    const int perVertex = 11;
    GLint i = 0;
    while (i < count) {
        const GLint token = static_cast<GLint>(buffer[i++]);
        switch (token) {
            case GL_POLYGON_TOKEN: {
                // A polygon is its token, a vertex count and then 11 floats per vertex. A triangle
                // thus takes 1 + 1 + 33 = 35 floats, and i ends on the next token.
                const int n = static_cast<int>(buffer[i++]);
                std::vector<FeedbackVertex> polygon;
                for (int v = 0; v < n; ++v, i += perVertex) {
                    const GLfloat* f = &buffer[i];
                    polygon.push_back(FeedbackVertex{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7],
                                                     f[8], f[9], f[10]});
                }
                polygons.push_back(polygon);
                break;
            }
            case GL_POINT_TOKEN:
            case GL_BITMAP_TOKEN:
            case GL_DRAW_PIXEL_TOKEN:
            case GL_COPY_PIXEL_TOKEN:
                // Skipped records must still be stepped over by their exact length, or the next
                // float would be taken for a token.
                i += perVertex;
                break;
            case GL_LINE_TOKEN:
            case GL_LINE_RESET_TOKEN:
                i += 2 * perVertex;
                break;
            case GL_PASS_THROUGH_TOKEN:
                i += 1;
                break;
            default:
                i = count;  // unknown token: stop rather than misread
                break;
        }
    }
    return polygons;
}

}  // namespace glwindow
