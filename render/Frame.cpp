/*
 * Prepares the camera and buffers before the caller draws, then presents the result.
 */
#include "render/Frame.h"

#include "app/Platform.h"
#include "camera/Camera.h"
#include "render/StillScene.h"

void Frame::begin(Interval interval, StillScene* still) {
    glLoadIdentity();
    Camera* camera = Camera::getInstance();
    if (interval == MEASURE_INTERVAL) camera->update();
    camera->look();
    Platform::colour(1.0f, 1.0f, 1.0f);
    // Without a still scene the first test already decides, and the buffers are cleared.
    if (!still || !still->startFrame()) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Frame::end() {
    StillScene::endFrame();
    Platform::swapBuffers();
}
