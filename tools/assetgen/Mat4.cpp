#include "tools/assetgen/Mat4.h"

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

Mat4::Mat4() : _m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

Mat4 Mat4::translation(Vec3 t) {
    Mat4 m;
    m.at(3, 0) = t.x;
    m.at(3, 1) = t.y;
    m.at(3, 2) = t.z;
    return m;
}

// Row-vector forms of the usual rotations: row i is the image of axis i.
Mat4 Mat4::rotationX(double degrees) {
    const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
    Mat4 m;
    m.at(1, 1) = c;
    m.at(1, 2) = s;
    m.at(2, 1) = -s;
    m.at(2, 2) = c;
    return m;
}

Mat4 Mat4::rotationY(double degrees) {
    const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
    Mat4 m;
    m.at(0, 0) = c;
    m.at(0, 2) = -s;
    m.at(2, 0) = s;
    m.at(2, 2) = c;
    return m;
}

Mat4 Mat4::rotationZ(double degrees) {
    const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
    Mat4 m;
    m.at(0, 0) = c;
    m.at(0, 1) = s;
    m.at(1, 0) = -s;
    m.at(1, 1) = c;
    return m;
}

Mat4 Mat4::rotationXYZ(Vec3 degrees) {
    return rotationX(degrees.x) * rotationY(degrees.y) * rotationZ(degrees.z);
}

Vec3 Mat4::point(Vec3 p) const {
    return {p.x * at(0, 0) + p.y * at(1, 0) + p.z * at(2, 0) + at(3, 0),
            p.x * at(0, 1) + p.y * at(1, 1) + p.z * at(2, 1) + at(3, 1),
            p.x * at(0, 2) + p.y * at(1, 2) + p.z * at(2, 2) + at(3, 2)};
}

Vec3 Mat4::direction(Vec3 d) const {
    return {d.x * at(0, 0) + d.y * at(1, 0) + d.z * at(2, 0),
            d.x * at(0, 1) + d.y * at(1, 1) + d.z * at(2, 1),
            d.x * at(0, 2) + d.y * at(1, 2) + d.z * at(2, 2)};
}

std::array<float, 16> Mat4::toFloats() const {
    std::array<float, 16> f{};
    for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(_m[i]);
    // Column 3 is exactly (0, 0, 0, 1) in every matrix built here.
    f[3] = f[7] = f[11] = 0;
    f[15] = 1;
    return f;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a.at(i, k) * b.at(k, j);
            r.at(i, j) = s;
        }
    return r;
}
