// Quads drawn from one array against the same quads sent corner by corner:
// the same pixels, lit by the normal that was current, and the same texture
// coordinates left current.
#include <vector>

#include <GL/glu.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "tests/support/GlWindowFixture.h"
#include "tests/render/ImmediateDrawing.h"
#include "render/TexturedQuads.h"

namespace {

// Fixture holding the GL state the draws in both tests run under: texture, depth test, one light
// and camera. Both tests start from the same state because it is set up anew before each of them.
class TexturedQuadsTest : public GlWindowFixture {
protected:
    void SetUp() override {
        GlWindowFixture::SetUp();
        // A checkerboard that repeats, lit by one light, seen in perspective.
        const unsigned char texels[4 * 3] = {255, 40, 40, 30, 30, 200, 30, 200, 30, 240, 240, 240};
        glGenTextures(1, &_texture);
        glBindTexture(GL_TEXTURE_2D, _texture);
        // Only level 0 is uploaded. The default minifying filter expects mipmaps, and without them
        // GL would treat the texture as incomplete and draw untextured.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // A row is 2 texels of 3 bytes, 6 in all. With the default alignment of 4, GL would look
        // for the second row at byte 8 and read past the 12 bytes given.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        // The normal used below, (0.2, 0.6, 0.4), is about 0.75 long, so it has to be scaled to
        // unit length for the lighting.
        glEnable(GL_NORMALIZE);
        glEnable(GL_COLOR_MATERIAL);
        glMatrixMode(GL_PROJECTION);
        gluPerspective(45.0, 1024.0 / 768.0, 1.0, 2500.0);
        glMatrixMode(GL_MODELVIEW);
        gluLookAt(0, 8, 13, 0, 0, 2, 0, 1, 0);
    }
    void TearDown() override { glDeleteTextures(1, &_texture); }

    GLuint _texture = 0;
};

}  // namespace

TEST_F(TexturedQuadsTest, ArrayMatchesTheQuadsSentCornerByCorner) {
    const std::vector<TexturedQuads::Corner> corners = {
        {0, 0, -100, -100, -50}, {10, 0, 100, -100, -50}, {10, 20, 100, 100, -50}, {0, 20, -100, 100, -50},
        {0, 0, 1, -0.5f, 1},     {1, 0, 1, -0.5f, -1},    {1, 1, 0.5f, 4, -0.5f},  {0, 1, 0.5f, 4, 0.5f},
        {0, 0, -1, -0.5f, 1},    {1, 0, 1, -0.5f, 1},     {1, 1, 0.5f, 4, 0.5f},   {0.3f, 0.9f, -0.5f, 4, 0.5f},
    };
    const TexturedQuads quads(corners);
    // The quads set no normal: a tilted one makes the lighting show it.
    struct Run {
        std::vector<unsigned char> pixels;
        GLfloat normal[4], texCoord[4];
    };
    auto run = [&](bool fromArray) {
        // Depth has to be cleared too: the second run draws at the same depths, and the default
        // depth test rejects equal ones.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glNormal3f(0.2f, 0.6f, 0.4f);
        // A value no corner uses, so coordinates left at (5, 5) would show that the draw did not
        // update them. The last corner carries (0.3, 0.9), which both ways must leave behind.
        glTexCoord2f(5, 5);
        if (fromArray) quads.draw();
        else immediate::drawQuads(corners);
        Run r;
        r.pixels = glwindow::readFrame();
        glGetFloatv(GL_CURRENT_NORMAL, r.normal);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, r.texCoord);
        return r;
    };
    const Run arrays = run(true);
    const Run corner = run(false);
    EXPECT_EQ(glwindow::differingPixels(arrays.pixels, corner.pixels), 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Two blank frames would also be equal, so the picture must differ clearly from a cleared one.
    EXPECT_GT(glwindow::differingPixels(arrays.pixels, glwindow::readFrame()), 100000);
    EXPECT_EQ(arrays.normal[0], 0.2f);
    EXPECT_EQ(arrays.normal[1], 0.6f);
    EXPECT_EQ(arrays.normal[2], 0.4f);
    EXPECT_EQ(arrays.texCoord[0], 0.3f);
    EXPECT_EQ(arrays.texCoord[1], 0.9f);
    EXPECT_EQ(corner.texCoord[0], 0.3f);
    EXPECT_EQ(corner.texCoord[1], 0.9f);
}

// With no last corner there is nothing to leave current: (5, 6) must survive the draw, and the
// frame must stay black.
TEST_F(TexturedQuadsTest, NoCornersDrawsNothing) {
    const TexturedQuads none({});
    glTexCoord2f(5, 6);
    none.draw();
    GLfloat texCoord[4];
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, texCoord);
    EXPECT_EQ(texCoord[0], 5.0f);
    EXPECT_EQ(texCoord[1], 6.0f);
    EXPECT_EQ(glwindow::differingPixels(glwindow::readFrame(), std::vector<unsigned char>(1024 * 768 * 3, 0)), 0);
}
