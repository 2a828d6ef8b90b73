// The still scene against drawing every frame: the copy gives the frame the
// same colour and depth as drawing did, it is drawn again whenever what it
// depends on changes, and forced off it is never used.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <GL/glu.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "tests/support/GlWindowFixture.h"
#include "render/StillScene.h"
#include "render/TexturedQuads.h"

namespace {

class StillSceneTest : public GlWindowFixture {
protected:
    void SetUp() override {
        GlWindowFixture::SetUp();
        ASSERT_TRUE(StillScene::probe()) << "this driver offers no framebuffer objects";
        StillScene::forceUncached(false);
        const unsigned char texels[4 * 3] = {250, 30, 30, 20, 20, 220, 20, 200, 40, 230, 230, 230};
        glGenTextures(1, &_texture);
        glBindTexture(GL_TEXTURE_2D, _texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
        glBindTexture(GL_TEXTURE_2D, 0);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_NORMALIZE);
        glEnable(GL_COLOR_MATERIAL);
        look();
    }
    void TearDown() override {
        StillScene::forceUncached(false);
        glDeleteTextures(1, &_texture);
    }

    static void look() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, 1024.0 / 768.0, 1.0, 2500.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, 8, 13, 0, 0, 2, 0, 1, 0);
    }

    // A lit backdrop without normals of its own and a tilted square in
    // front of it: what it shows depends on the normal current before it.
    void drawStill() {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, _texture);
        static const TexturedQuads kBackdrop({{0, 0, -100, -100, -50},
                                              {10, 0, 100, -100, -50},
                                              {10, 20, 100, 100, -50},
                                              {0, 20, -100, 100, -50}});
        kBackdrop.draw();
        glBegin(GL_QUADS);
        glNormal3f(0, 1, 0);
        glTexCoord2f(0, 0);
        glVertex3f(-4, 0, 4);
        glTexCoord2f(1, 0);
        glVertex3f(4, 0, 4);
        glTexCoord2f(1, 1);
        glVertex3f(4, 2, -4);
        glNormal3f(0.3f, 0.8f, 0.1f);
        glTexCoord2f(0.25f, 0.75f);
        glVertex3f(-4, 2, -4);
        glEnd();
    }

    // One frame's start as the world makes it: from the copy, or drawn.
    void frame() {
        _still.draw([this] { drawStill(); });
    }

    struct Picture {
        std::vector<unsigned char> colour;
        std::vector<GLuint> depth;
        GLfloat normal[4], texCoord[4];
        GLint texture;
    };
    static Picture picture() {
        Picture p;
        p.colour = glwindow::readFrame();
        p.depth.resize(1024 * 768);
        glReadPixels(0, 0, 1024, 768, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, p.depth.data());
        glGetFloatv(GL_CURRENT_NORMAL, p.normal);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, p.texCoord);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &p.texture);
        return p;
    }
    static void expectSame(const Picture& a, const Picture& b) {
        EXPECT_EQ(glwindow::differingPixels(a.colour, b.colour), 0);
        // Depths may come back one unit of 2^-24 off: the driver copies
        // them through floating point (see StillScene.h).
        int differing = 0;
        std::size_t first = 0;
        for (std::size_t i = 0; i < a.depth.size() && i < b.depth.size(); ++i) {
            const GLuint high = std::max(a.depth[i], b.depth[i]), low = std::min(a.depth[i], b.depth[i]);
            if (high - low > 257u && differing++ == 0) first = i;
        }
        EXPECT_EQ(differing, 0) << "depths differ, first at " << first << ": " << a.depth[first] << " against "
                                << b.depth[first];
        for (int i = 0; i < 3; ++i) EXPECT_EQ(a.normal[i], b.normal[i]) << "normal " << i;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(a.texCoord[i], b.texCoord[i]) << "texture coordinate " << i;
        EXPECT_EQ(a.texture, b.texture);
    }

    // Clears the frame with a given normal current, as a frame of the game
    // starts with whatever normal the previous frame left.
    static void startFrame() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glNormal3f(0.0f, 0.6f, 1.0f);
        glTexCoord2f(3, 3);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    GLuint _texture = 0;
    StillScene _still;
};

}  // namespace

TEST_F(StillSceneTest, LaterFramesStartFromACopyOfTheSamePictureAndDepth) {
    GLint drawBefore = -1, readBefore = -1;
    glGetIntegerv(0x8CA6, &drawBefore);  // GL_DRAW_FRAMEBUFFER_BINDING
    glGetIntegerv(0x8CAA, &readBefore);  // GL_READ_FRAMEBUFFER_BINDING
    startFrame();
    drawStill();
    const Picture drawn = picture();

    const StillScene::Counts before = StillScene::counts();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        startFrame();
        frame();
        expectSame(picture(), drawn);
    }
    const StillScene::Counts after = StillScene::counts();
    EXPECT_EQ(after.recordings - before.recordings, 1u);
    EXPECT_EQ(after.restores - before.restores, 2u);
    // The offscreen buffer is not left bound.
    GLint draw = -1, read = -1;
    glGetIntegerv(0x8CA6, &draw);
    glGetIntegerv(0x8CAA, &read);
    EXPECT_EQ(draw, drawBefore);
    EXPECT_EQ(read, readBefore);
}

TEST_F(StillSceneTest, WhatTheStillPartDependsOnMakesItDrawnAgain) {
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"the current normal", [] { glNormal3f(0.0f, 0.6f, 0.2f); }},
        {"the current colour", [] { glColor3f(1.0f, 0.5f, 0.5f); }},
        {"the camera", [] { glRotatef(3.0f, 0, 1, 0); }},
        {"the projection",
         [] {
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
             gluPerspective(50.0, 1024.0 / 768.0, 1.0, 2500.0);
             glMatrixMode(GL_MODELVIEW);
         }},
        {"the viewport", [] { glViewport(0, 0, 800, 600); }},
    };
    const auto unchanged = [] {
        glColor3f(1, 1, 1);
        glViewport(0, 0, 1024, 768);
        look();
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        unchanged();
        startFrame();
        frame();  // drawn, or from a copy made before this change
        startFrame();
        const unsigned long restores = StillScene::counts().restores;
        frame();
        ASSERT_EQ(StillScene::counts().restores, restores + 1) << "nothing changed, yet the copy is not used";

        startFrame();
        change.apply();
        drawStill();
        const Picture drawn = picture();

        unchanged();
        startFrame();
        change.apply();
        const StillScene::Counts before = StillScene::counts();
        frame();
        EXPECT_EQ(StillScene::counts().recordings - before.recordings, 1u);
        expectSame(picture(), drawn);
    }
    unchanged();
}

TEST_F(StillSceneTest, ForcedOffEveryFrameIsDrawn) {
    startFrame();
    drawStill();
    const Picture drawn = picture();
    startFrame();
    frame();
    StillScene::forceUncached(true);
    const StillScene::Counts before = StillScene::counts();
    for (int i = 0; i < 2; ++i) {
        startFrame();
        frame();
        expectSame(picture(), drawn);
    }
    EXPECT_EQ(StillScene::counts().recordings, before.recordings);
    EXPECT_EQ(StillScene::counts().restores, before.restores);
}

TEST_F(StillSceneTest, AFrameStartedFromTheCopyNeedsNoClear) {
    GLint window = 0;
    glGetIntegerv(0x8CA6, &window);  // GL_DRAW_FRAMEBUFFER_BINDING
    if (window == 0) GTEST_SKIP() << "a window's own framebuffer is always cleared";
    startFrame();
    drawStill();
    const Picture drawn = picture();
    startFrame();
    frame();  // the copy is made
    // Whatever the previous frame left, the copy replaces all of it.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glNormal3f(0.0f, 0.6f, 1.0f);
    glTexCoord2f(3, 3);
    glBindTexture(GL_TEXTURE_2D, 0);
    const StillScene::Counts before = StillScene::counts();
    ASSERT_TRUE(_still.startFrame());
    frame();  // takes note only
    EXPECT_EQ(StillScene::counts().restores, before.restores + 1);
    EXPECT_EQ(StillScene::counts().recordings, before.recordings);
    expectSame(picture(), drawn);
}
