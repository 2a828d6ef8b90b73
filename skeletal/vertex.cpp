/*
 * Does componentwise arithmetic on three floats. Each binary operator copies its left operand and
 * applies the matching compound operator, so both forms round alike and the operands stay
 * unchanged.
 */
#include "skeletal/vertex.h"

#include <ostream>

Vertex::Vertex() : x(0.0f), y(0.0f), z(0.0f) {}

Vertex::Vertex(float x, float y, float z) : x(x), y(y), z(z) {}

void Vertex::set(float nx, float ny, float nz) {
    x = nx;
    y = ny;
    z = nz;
}

Vertex& Vertex::operator+=(const Vertex& other) {
    x += other.x;
    y += other.y;
    z += other.z;
    return *this;
}

// Each component is read and written on its own, so v -= v works and gives zero for finite values.
Vertex& Vertex::operator-=(const Vertex& other) {
    x -= other.x;
    y -= other.y;
    z -= other.z;
    return *this;
}

Vertex& Vertex::operator*=(float factor) {
    x *= factor;
    y *= factor;
    z *= factor;
    return *this;
}

// Divides directly instead of multiplying by a reciprocal, which would round twice.
Vertex& Vertex::operator/=(float divisor) {
    x /= divisor;
    y /= divisor;
    z /= divisor;
    return *this;
}

Vertex operator+(const Vertex& a, const Vertex& b) {
    Vertex r(a);
    return r += b;
}

Vertex operator-(const Vertex& a, const Vertex& b) {
    Vertex r(a);
    return r -= b;
}

Vertex operator*(const Vertex& v, float factor) {
    Vertex r(v);
    return r *= factor;
}

Vertex operator/(const Vertex& v, float divisor) {
    Vertex r(v);
    return r /= divisor;
}

std::ostream& operator<<(std::ostream& out, const Vertex& v) {
    return out << v.x << ',' << v.y << ',' << v.z;
}
