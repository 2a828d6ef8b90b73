// The still scene against drawing every frame: a frame started from the
// copy has the colours and depths drawing gave it, the window gets them when
// the frame ends, the copy is drawn again whenever what it depends on is
// said to change, and forced off it is never used.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <GL/glu.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "app/Platform.h"
#include "camera/Camera.h"
#include "math/Vector3.h"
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
        placeCamera(13);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, 1024.0 / 768.0, 1.0, 2500.0);
        glMatrixMode(GL_MODELVIEW);
    }
    void TearDown() override {
        StillScene::forceUncached(false);
        placeCamera(13);
        glDeleteTextures(1, &_texture);
    }

    static void placeCamera(double distance) {
        Camera::getInstance()->positionCamera(Vector3(0, 8, distance), Vector3(0, 0, 2), Vector3(0, 1, 0));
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

    // What moves, drawn after the still part at a place of its own in each
    // frame: untextured where texturing is off, otherwise one texel of what
    // the still part left bound, chosen and lit by what it left current.
    static void drawMoving(int place) {
        const float x = -3.0f + 1.5f * static_cast<float>(place);
        glBegin(GL_QUADS);
        glVertex3f(x, 0.5f, 5);
        glVertex3f(x + 2, 0.5f, 5);
        glVertex3f(x + 2, 2.5f, 3);
        glVertex3f(x, 2.5f, 3);
        glEnd();
    }

    // What a frame of the game leaves for the next one (which must not
    // show): some colour and depth, a normal, texture coordinates, no
    // texture, texturing off.
    static void leaveFrame() {
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClearDepth(0.25);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClearDepth(1.0);
        const GLfloat normal[3] = {0.0f, 0.6f, 1.0f};
        Platform::setNormal(normal);
        glTexCoord2f(3, 3);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }

    // The still part as drawn into the window, every frame.
    void drawn() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        look();
        drawStill();
    }
    // One frame's start as the frame bracket and the world make it.
    void frame() {
        look();
        if (!_still.startFrame()) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        _still.draw([this] { drawStill(); });
    }
    static void look() {
        glLoadIdentity();
        Camera::getInstance()->look();
    }

    struct Picture {
        std::vector<unsigned char> colour;
        std::vector<GLuint> depth;
        GLfloat normal[4], texCoord[4];
        GLint texture;
    };
    // What is drawn into now: the window, or the game's frame.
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
        // them through floating point.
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

    GLuint _texture = 0;
    StillScene _still;
};

GLint binding(GLenum which) {
    GLint name = -1;
    glGetIntegerv(which, &name);
    return name;
}

}  // namespace

// Each frame also draws a moving part, elsewhere each time: what it drew
// into the frame before must not show, and it must find what drawing the
// still part left current.
TEST_F(StillSceneTest, LaterFramesStartFromACopyOfTheSamePictureAndDepthAndTheWindowGetsThem) {
    _still.invalidate();
    const GLint drawBefore = binding(GL_DRAW_FRAMEBUFFER_BINDING_EXT);
    const GLint readBefore = binding(GL_READ_FRAMEBUFFER_BINDING_EXT);
    const StillScene::Counts before = StillScene::counts();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        leaveFrame();
        drawn();
        drawMoving(i);
        const Picture expected = picture();
        leaveFrame();
        frame();
        drawMoving(i);
        expectSame(picture(), expected);
        StillScene::endFrame();
        // The window is drawn into again, and shows the frame.
        EXPECT_EQ(binding(GL_DRAW_FRAMEBUFFER_BINDING_EXT), drawBefore);
        EXPECT_EQ(binding(GL_READ_FRAMEBUFFER_BINDING_EXT), readBefore);
        EXPECT_EQ(glwindow::differingPixels(glwindow::readFrame(), expected.colour), 0);
    }
    const StillScene::Counts after = StillScene::counts();
    EXPECT_EQ(after.recordings - before.recordings, 1u);
    EXPECT_EQ(after.restores - before.restores, 2u);
}

TEST_F(StillSceneTest, WhatTheStillPartDependsOnMakesItDrawnAgain) {
    struct Change {
        const char* what;
        std::function<void(StillScene&)> apply;
    };
    const Change changes[] = {
        {"the current normal",
         [](StillScene&) {
             const GLfloat normal[3] = {0.0f, 0.6f, 0.2f};
             Platform::setNormal(normal);
         }},
        {"the camera", [](StillScene&) { placeCamera(15); }},
        {"the projection, said to have changed",
         [](StillScene& still) {
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
             gluPerspective(50.0, 1024.0 / 768.0, 1.0, 2500.0);
             glMatrixMode(GL_MODELVIEW);
             still.invalidate();
         }},
    };
    const auto unchanged = [] {
        placeCamera(13);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, 1024.0 / 768.0, 1.0, 2500.0);
        glMatrixMode(GL_MODELVIEW);
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        unchanged();
        _still.invalidate();
        leaveFrame();
        frame();
        StillScene::endFrame();
        leaveFrame();
        const unsigned long restores = StillScene::counts().restores;
        frame();
        StillScene::endFrame();
        ASSERT_EQ(StillScene::counts().restores, restores + 1) << "nothing changed, yet the copy is not used";

        leaveFrame();
        change.apply(_still);
        drawn();
        const Picture expected = picture();

        unchanged();
        leaveFrame();
        change.apply(_still);
        const StillScene::Counts before = StillScene::counts();
        frame();
        EXPECT_EQ(StillScene::counts().recordings - before.recordings, 1u);
        expectSame(picture(), expected);
        StillScene::endFrame();
    }
    unchanged();
}

// The still part gives a normal of its own (not through Platform), which
// then lights the next frame's backdrop: that frame draws it again.
TEST_F(StillSceneTest, TheNormalTheStillPartLeavesLightsTheNextFrame) {
    leaveFrame();
    drawn();
    drawn();
    const Picture expected = picture();
    _still.invalidate();
    leaveFrame();
    frame();
    StillScene::endFrame();
    const StillScene::Counts before = StillScene::counts();
    frame();
    EXPECT_EQ(StillScene::counts().recordings - before.recordings, 1u);
    expectSame(picture(), expected);
    StillScene::endFrame();
}

TEST_F(StillSceneTest, ForcedOffEveryFrameIsDrawnIntoTheWindow) {
    const GLint window = binding(GL_DRAW_FRAMEBUFFER_BINDING_EXT);
    leaveFrame();
    drawn();
    const Picture expected = picture();
    leaveFrame();
    frame();
    StillScene::endFrame();
    StillScene::forceUncached(true);
    const StillScene::Counts before = StillScene::counts();
    for (int i = 0; i < 2; ++i) {
        leaveFrame();
        frame();
        EXPECT_EQ(binding(GL_DRAW_FRAMEBUFFER_BINDING_EXT), window);
        expectSame(picture(), expected);
        StillScene::endFrame();
    }
    EXPECT_EQ(StillScene::counts().recordings, before.recordings);
    EXPECT_EQ(StillScene::counts().restores, before.restores);
}
