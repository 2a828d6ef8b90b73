#ifndef VELMORAK_SKELETAL_VERTEX_H
#define VELMORAK_SKELETAL_VERTEX_H

#include <iosfwd>

// The model library's single-precision vector. Every operation stores its
// result components as floats; division by zero follows IEEE 754.
class Vertex {
public:
    float x;
    float y;
    float z;

    Vertex();                           // (0, 0, 0)
    Vertex(float x, float y, float z);  // the given components

    void set(float x, float y, float z);  // replaces all three components

    Vertex& operator+=(const Vertex& other);  // componentwise sum, in place
    Vertex& operator-=(const Vertex& other);  // componentwise difference, in place
    Vertex& operator*=(float factor);         // scales each component, in place
    Vertex& operator/=(float divisor);        // divides each component, in place
};

Vertex operator+(const Vertex& a, const Vertex& b);
Vertex operator-(const Vertex& a, const Vertex& b);
Vertex operator*(const Vertex& v, float factor);
Vertex operator/(const Vertex& v, float divisor);

// Writes "x,y,z" with the stream's current float formatting: no spaces, no line end.
std::ostream& operator<<(std::ostream& out, const Vertex& v);

#endif
