/*
 * Keeps the three components in one array, so they can be handed out as a plain pointer as well as
 * one by one. The setters change the object in place, while addition builds a new one.
 */
#include "math/Vector3.h"

Vector3::Vector3() : _points{0.0, 0.0, 0.0} {}

Vector3::Vector3(double x, double y, double z) : _points{x, y, z} {}

Vector3::Vector3(const Vector3& other) : _points{other._points[0], other._points[1], other._points[2]} {}

Vector3& Vector3::operator=(const Vector3& other) {
    _points[0] = other._points[0];
    _points[1] = other._points[1];
    _points[2] = other._points[2];
    return *this;
}

Vector3::~Vector3() {}

double Vector3::getX() { return _points[0]; }
double Vector3::getY() { return _points[1]; }
double Vector3::getZ() { return _points[2]; }
void Vector3::setX(double x) { _points[0] = x; }
void Vector3::setY(double y) { _points[1] = y; }
void Vector3::setZ(double z) { _points[2] = z; }

void Vector3::set(double x, double y, double z) {
    _points[0] = x;
    _points[1] = y;
    _points[2] = z;
}

void Vector3::set(double* v) {
    // Read all three before writing, so set(getVector()) is harmless.
    const double x = v[0], y = v[1], z = v[2];
    set(x, y, z);
}

// Points into this object: writes through it change the vector, and it must not outlive it.
double* Vector3::getVector() { return _points; }

// For example, (1, 2, 3) + (4, 5, 6) gives (5, 7, 9).
Vector3 Vector3::operator+(Vector3 v) {
    return Vector3(_points[0] + v._points[0], _points[1] + v._points[1], _points[2] + v._points[2]);
}
