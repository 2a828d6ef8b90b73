#ifndef VELMORAK_TESTS_GLWINDOWFIXTURE_H
#define VELMORAK_TESTS_GLWINDOWFIXTURE_H

#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

// One real SDL window with an OpenGL context (1024 x 768, 24-bit, double
// buffered, depth buffer) per test process, opened on first use under the
// X display the test command provides (Mesa's llvmpipe under Xvfb).
namespace glwindow {

// Opens SDL video and the window once; false (with the reason in *why)
// when there is no display or no OpenGL visual.
bool open(std::string* why = nullptr);

// Puts the OpenGL state a test may have changed back to a plain baseline:
// identity matrices, viewport 1024 x 768, everything disabled, default
// blend function, texture 0 bound, white colour, cleared black buffers.
void resetState();

// Reads back the RGB of one pixel of the back buffer; (0, 0) is bottom left.
struct Rgb {
    int r, g, b;
};
Rgb readPixel(int x, int y);

// The whole 1024 x 768 back buffer as RGB bytes, bottom row first.
std::vector<unsigned char> readFrame();

// Pixels at which two frames of readFrame() differ in any channel.
int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b);

// One vertex caught in an OpenGL feedback buffer (GL_3D_COLOR_TEXTURE):
// window coordinates, colour and texture coordinates.
struct FeedbackVertex {
    float x, y, z;
    float r, g, b, a;
    float s, t, p, q;
};

// What a piece of drawing code sent down the pipeline: the polygons (after
// clipping and culling) in the order drawn. Points and lines are skipped.
std::vector<std::vector<FeedbackVertex>> capturePolygons(void (*draw)(void*), void* context);

template <typename F>
std::vector<std::vector<FeedbackVertex>> capturePolygons(F&& draw) {
    return capturePolygons([](void* f) { (*static_cast<F*>(f))(); }, &draw);
}

}  // namespace glwindow

// Base for tests that draw: the window is open and the state reset before
// every test; a test without a display fails with the reason.
class GlWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(glwindow::open(&why)) << why;
        glwindow::resetState();
    }
};

#endif
