#include <cmath>
#include <cstdint>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

#include "camera/Camera.h"
#include "app/Clock.h"
#include "tests/support/CoutCapture.h"
#include "tests/support/GlWindowFixture.h"

namespace {

std::uint32_t g_ms = 0;
std::uint32_t fakeTicks() { return g_ms; }

class CameraTest : public GlWindowFixture {
protected:
    void SetUp() override {
        GlWindowFixture::SetUp();
        Clock::setTickSource(fakeTicks);
    }
    void TearDown() override { Clock::setTickSource(nullptr); }
    CoutCapture _quiet;  // the fps lines are not under test here
};

// Runs first in the process: nothing has measured a frame yet.
TEST_F(CameraTest, FrameIntervalIsZeroUntilTheFirstUpdateThenTheTimeBetweenUpdates) {
    Camera* camera = Camera::getInstance();
    EXPECT_EQ(camera, Camera::getInstance());
    EXPECT_EQ(camera->getCurrentFPS(), 0.0);
    EXPECT_EQ(camera->getSpeed(), 25.0);

    g_ms = 2000;
    camera->update();
    EXPECT_DOUBLE_EQ(camera->getCurrentFPS(), 2.0);  // from clock 0
    g_ms = 2001;
    camera->update();
    EXPECT_NEAR(camera->getCurrentFPS(), 0.001, 1e-12);
    g_ms = 2051;
    camera->update();
    EXPECT_NEAR(camera->getCurrentFPS(), 0.05, 1e-12);
    EXPECT_EQ(camera->getSpeed(), 25.0);
}

// The game's view, from (0, 8, 13) towards (0, 0, 2) with +Y up, compared
// against gluLookAt's matrix worked out by hand.
TEST_F(CameraTest, LookMultipliesTheFixedViewOntoTheModelView) {
    Camera* camera = Camera::getInstance();
    camera->setScreenSize(1024, 768);
    camera->positionCamera(Vector3(0, 8, 13), Vector3(0, 0, 2), Vector3(0, 1, 0));

    // forward f = (0, -8, -11) / |..|, side s = f x up, u = s x f.
    const double len = std::sqrt(64.0 + 121.0);
    const double fy = -8 / len, fz = -11 / len;
    // s = (f.y*0 - f.z*1, f.z*0 - 0*0, 0*1 - f.y*0) = (-fz, 0, 0), normalised (1, 0, 0)
    // u = s x f = (0*fz - 0*fy, 0*0 - 1*fz, 1*fy - 0) = (0, -fz, fy)
    const double uy = -fz, uz = fy;
    // Rows of the rotation: s, u, -f; translation -R * eye.
    const double expected[16] = {
        1, 0, 0, 0,                                   // column 0
        0, uy, -fy, 0,                                // column 1
        0, uz, -fz, 0,                                // column 2
        0, -(uy * 8 + uz * 13), -(-fy * 8 - fz * 13), 1,  // column 3
    };
    for (int pass = 0; pass < 2; ++pass) {  // the same matrix every time
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        camera->look();
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(m[k], expected[k], 1e-5) << "entry " << k;
    }
    // The eye ends up 13.6 units in front of the target along −Z.
    glLoadIdentity();
    camera->look();
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const double targetZ = m[2] * 0 + m[6] * 0 + m[10] * 2 + m[14];
    EXPECT_NEAR(targetZ, -len, 1e-4);
}

}  // namespace
