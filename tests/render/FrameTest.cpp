// The frame bracket on a real window: what begin() leaves for the drawing
// of a frame, and whether it measured the frame interval.
#include <cstdint>

#include <GL/glu.h>
#include <gtest/gtest.h>

#include "camera/Camera.h"
#include "app/Clock.h"
#include "tests/support/CoutCapture.h"
#include "render/Frame.h"
#include "tests/support/GlWindowFixture.h"

namespace {

std::uint32_t g_ms = 5000;
std::uint32_t ticks() { return g_ms; }

TEST_F(GlWindowFixture, BeginStartsFromClearedBuffersTheCameraViewAndWhite) {
    Clock::setTickSource(ticks);
    Camera* camera = Camera::getInstance();
    camera->positionCamera(Vector3(0, 8, 13), Vector3(0, 0, 2), Vector3(0, 1, 0));
    GLfloat view[16];
    glLoadIdentity();
    gluLookAt(0, 8, 13, 0, 0, 2, 0, 1, 0);
    glGetFloatv(GL_MODELVIEW_MATRIX, view);

    struct Case {
        Frame::Interval interval;
        bool measures;
    };
    const Case cases[] = {{Frame::KEEP_INTERVAL, false}, {Frame::MEASURE_INTERVAL, true}};
    for (const Case& c : cases) {
        // What the previous frame left: red and near in both buffers, a
        // moved matrix, a green colour.
        glClearColor(1, 0, 0, 1);
        glClearDepth(0.25);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glLoadIdentity();
        glTranslatef(3, 4, 5);
        glColor3f(0, 1, 0);
        CoutCapture quiet;  // "fps: " lines
        camera->update();
        g_ms += 250;
        const double interval = camera->getCurrentFPS();

        Frame::begin(c.interval);
        const glwindow::Rgb pixel = glwindow::readPixel(512, 384);
        EXPECT_EQ(pixel.r + pixel.g + pixel.b, 0) << c.interval;
        GLfloat depth = 0;
        glReadPixels(512, 384, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        EXPECT_EQ(depth, 1.0f) << c.interval;
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(m[k], view[k]) << c.interval << " entry " << k;
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(colour[k], 1.0f) << c.interval;
        if (c.measures) {
            EXPECT_DOUBLE_EQ(camera->getCurrentFPS(), 0.25);
        } else {
            EXPECT_EQ(camera->getCurrentFPS(), interval);
        }
        Frame::end();
    }
    Clock::setTickSource(nullptr);
}

}  // namespace
