#ifndef VELMORAK_ASSETGEN_MAT4_H
#define VELMORAK_ASSETGEN_MAT4_H

// A 4x4 matrix in the game's convention: points are row vectors multiplied
// on the left (p' = p * M), the translation sits in row 3, and A * B means
// "A first, then B". Rotations turn counter-clockwise about their axis when
// looking down the axis towards the origin (the right-hand rule).

#include <array>

#include "tools/assetgen/Vec3.h"

class Mat4 {
public:
    Mat4();  // identity

    static Mat4 translation(Vec3 t);
    static Mat4 rotationX(double degrees);
    static Mat4 rotationY(double degrees);
    static Mat4 rotationZ(double degrees);
    // X first, then Y, then Z.
    static Mat4 rotationXYZ(Vec3 degrees);

    double& at(int r, int c) { return _m[r * 4 + c]; }
    double at(int r, int c) const { return _m[r * 4 + c]; }

    Vec3 point(Vec3 p) const;
    Vec3 direction(Vec3 d) const;
    Vec3 translationPart() const { return {_m[12], _m[13], _m[14]}; }

    std::array<float, 16> toFloats() const;

private:
    std::array<double, 16> _m;
};

Mat4 operator*(const Mat4& a, const Mat4& b);

#endif
