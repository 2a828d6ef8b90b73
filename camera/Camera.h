#ifndef VELMORAK_CAMERA_CAMERA_H
#define VELMORAK_CAMERA_CAMERA_H

#include "math/Vector3.h"

// The game's one viewpoint and its per-frame clock. SDL_main places it once;
// update() measures the last frame's duration, which everything that moves
// or animates reads through getCurrentFPS(). The match plays a long frame in
// several shorter steps (app/FrameRate.h) and sets each step's length here.
class Camera {
public:
    static Camera* getInstance();

    void setScreenSize(int width, int height);
    void positionCamera(Vector3 position, Vector3 view, Vector3 upVector);
    unsigned long placements() const;  // how many times positionCamera() was called
    void update();          // _fps = CalculateFrameRate()
    void look();            // gluLookAt onto the current model-view matrix
    double getCurrentFPS(); // seconds of the last frame or step (not a rate)
    void setCurrentFPS(double seconds);  // the step the actors take next
    double getSpeed();      // base movement speed, 25.0

protected:
    void init();

private:
    Camera();
    virtual ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    Vector3 _position;         // eye point
    Vector3 _view;             // point looked at
    Vector3 _upVector;         // up direction
    double _speed;             // base speed, world units per second x 3
    double _fps;               // duration of the last frame or step, s
    int _screenWidth;          // window width, pixels
    int _screenHeight;         // window height, pixels
    unsigned long _placements;  // calls of positionCamera()
};

#endif
