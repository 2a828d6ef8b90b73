#include "render/Frame.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include "camera/Camera.h"
#include "render/StillScene.h"

void Frame::begin(Interval interval, StillScene* still) {
    if (!still) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    Camera* camera = Camera::getInstance();
    if (interval == MEASURE_INTERVAL) camera->update();
    camera->look();
    glColor3f(1.0f, 1.0f, 1.0f);
    // The copy depends on the camera and the colour: it is checked after them.
    if (still && !still->startFrame()) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Frame::end() { SDL_GL_SwapBuffers(); }
