/*
 * Tests the arithmetic and the stream output of Vertex. Most checks compare the text from
 * streamed() with a literal, so they depend on operator<< as well as on the operator under test.
 * The remaining ones look at addresses or at single components, where text would hide the point,
 * as with infinities and rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "skeletal/vertex.h"

namespace {

std::string streamed(const Vertex& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

TEST(Vertex, StreamsAsCommaSeparatedComponentsWithNothingAround) {
    struct Case {
        Vertex v;
        const char* text;
    };
    // The texts assume a fresh stream's default format: six significant digits, no trailing zeros,
    // and the sign of negative zero kept.
    const Case cases[] = {
        {Vertex(), "0,0,0"},
        {Vertex(1.5f, -2.0f, 0.25f), "1.5,-2,0.25"},
        {Vertex(1e20f, -0.0f, 3.0f), "1e+20,-0,3"},
    };
    for (const Case& c : cases) EXPECT_EQ(streamed(c.v), c.text);
}

TEST(Vertex, StreamingFollowsTheStreamsFloatFormatting) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(2);
    out << Vertex(1.0f, 2.5f, -3.125f);
    // -3.125 is exact in binary, so two decimals is a true tie; the expected text takes the even
    // digit, giving -3.12 and not -3.13.
    EXPECT_EQ(out.str(), "1.00,2.50,-3.12");
}

TEST(Vertex, CompoundOperatorsChangeTheVertexAndReturnIt) {
    Vertex v(1.0f, 2.0f, 3.0f);
    Vertex* self = &(v += Vertex(1.0f, 1.0f, 1.0f));
    // The same address means the operator returned the vertex itself and not a copy, so calls can
    // be chained.
    EXPECT_EQ(self, &v);
    EXPECT_EQ(streamed(v), "2,3,4");
    EXPECT_EQ(&(v -= Vertex(0.5f, 1.0f, 2.0f)), &v);
    EXPECT_EQ(streamed(v), "1.5,2,2");
    EXPECT_EQ(&(v *= 2.0f), &v);
    EXPECT_EQ(streamed(v), "3,4,4");
    EXPECT_EQ(&(v /= 4.0f), &v);
    EXPECT_EQ(streamed(v), "0.75,1,1");
    v += v;  // aliasing: adds its own old value
    EXPECT_EQ(streamed(v), "1.5,2,2");
    v.set(7.0f, 8.0f, 9.0f);
    EXPECT_EQ(streamed(v), "7,8,9");
}

TEST(Vertex, BinaryOperatorsLeaveTheirOperandsAlone) {
    const Vertex a(1.0f, 2.0f, 3.0f), b(4.0f, 8.0f, 16.0f);
    EXPECT_EQ(streamed(a + b), "5,10,19");
    EXPECT_EQ(streamed(b - a), "3,6,13");
    EXPECT_EQ(streamed(a * 3.0f), "3,6,9");
    EXPECT_EQ(streamed(b / 4.0f), "1,2,4");
    EXPECT_EQ(streamed(a), "1,2,3");
    EXPECT_EQ(streamed(b), "4,8,16");
}

TEST(Vertex, ArithmeticIsSinglePrecision) {
    // 1 + 2^-30 is exact in double but rounds to 1 in float.
    Vertex v(1.0f, 0.0f, 0.0f);
    v += Vertex(std::ldexp(1.0f, -30), 0.0f, 0.0f);
    EXPECT_EQ(v.x, 1.0f);
}

TEST(Vertex, DivisionByZeroFollowsIeee) {
    const Vertex v = Vertex(1.0f, -1.0f, 0.0f) / 0.0f;
    EXPECT_TRUE(std::isinf(v.x) && v.x > 0);
    EXPECT_TRUE(std::isinf(v.y) && v.y < 0);
    // Zero divided by zero has no sign or size to check, only NaN.
    EXPECT_TRUE(std::isnan(v.z));
}

}  // namespace
