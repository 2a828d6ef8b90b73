#ifndef VELMORAK_MATH_VECTOR3_H
#define VELMORAK_MATH_VECTOR3_H

// The game's double-precision vector: positions, rotations (angles about the
// three axes, degrees), scales and camera vectors. Passed and copied by value.
class Vector3 {
public:
    Vector3();
    Vector3(double x, double y, double z);
    Vector3(const Vector3& other);
    Vector3& operator=(const Vector3& other);
    virtual ~Vector3();

    double getX();
    double getY();
    double getZ();
    void setX(double x);
    void setY(double y);
    void setZ(double z);
    void set(double x, double y, double z);
    void set(double* v);    // copies v[0], v[1], v[2]
    double* getVector();    // the three components, writable

    Vector3 operator+(Vector3 v);  // componentwise sum; operands unchanged

protected:
    double _points[3];  // x, y, z
};

#endif
