/*
 * Keeps one viewpoint and one duration for the whole process. positionCamera() only stores the
 * vectors; nothing reaches the model-view matrix until look() is called. update() and
 * setCurrentFPS() write the same field, so a step length set by hand holds until the next update()
 * measures again.
 */
#include "camera/Camera.h"

#include "app/FrameRate.h"
#include "app/Platform.h"

Camera* Camera::getInstance() {
    static Camera instance;
    return &instance;
}

Camera::Camera() : _speed(0.0), _fps(0.0), _screenWidth(0), _screenHeight(0), _placements(0) {
    init();
}

Camera::~Camera() {}

// Starting values only: _placements is left alone, so this initial pose is not counted as a
// placement.
void Camera::init() {
    _position.set(0.0, 0.0, 0.0);
    _view.set(0.0, 1.0, 0.5);
    _upVector.set(0.0, 0.0, 1.0);
    _speed = 25.0;
    _fps = 0.0;
    _screenWidth = 1024;
    _screenHeight = 768;
}

void Camera::setScreenSize(int width, int height) {
    _screenWidth = width;
    _screenHeight = height;
}

void Camera::positionCamera(Vector3 position, Vector3 view, Vector3 upVector) {
    _position.set(position.getVector());
    _view.set(view.getVector());
    _upVector.set(upVector.getVector());
    ++_placements;
}

unsigned long Camera::placements() const { return _placements; }

void Camera::update() { _fps = CalculateFrameRate(); }

void Camera::look() {
    Platform::lookAt(_position.getX(), _position.getY(), _position.getZ(),
                     _view.getX(), _view.getY(), _view.getZ(),
                     _upVector.getX(), _upVector.getY(), _upVector.getZ());
}

double Camera::getCurrentFPS() { return _fps; }

void Camera::setCurrentFPS(double seconds) { _fps = seconds; }

double Camera::getSpeed() { return _speed; }
