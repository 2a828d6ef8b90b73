/*
 * Checks Vector3 as a plain value: construction, setters, copying, array access and addition. Each
 * test compares whole vectors through expectVector, which takes its argument by copy.
 */
#include <gtest/gtest.h>

#include "math/Vector3.h"

namespace {

// Compares exactly, without tolerance, so use values that doubles hold exactly, such as 0.25.
void expectVector(Vector3 v, double x, double y, double z) {
    EXPECT_EQ(v.getX(), x);
    EXPECT_EQ(v.getY(), y);
    EXPECT_EQ(v.getZ(), z);
}

TEST(Vector3, DefaultIsOriginAndComponentsAreKeptInOrder) {
    expectVector(Vector3(), 0, 0, 0);
    expectVector(Vector3(1.5, -2, 3e9), 1.5, -2, 3e9);
    Vector3 v;
    v.setX(4);
    v.setY(5);
    v.setZ(6);
    expectVector(v, 4, 5, 6);
    v.set(-1, -2, -3);
    expectVector(v, -1, -2, -3);
}

TEST(Vector3, CopiesAreIndependent) {
    Vector3 original(1, 2, 3);
    Vector3 copy(original);
    copy.setX(10);
    expectVector(original, 1, 2, 3);

    Vector3 assigned;
    Vector3& result = (assigned = original);
    // Assignment must return the target itself, not a copy.
    EXPECT_EQ(&result, &assigned);
    original.setZ(-7);
    expectVector(assigned, 1, 2, 3);
}

TEST(Vector3, SetFromArrayAndWritesThroughGetVector) {
    double raw[3] = {7, 8, 9};
    Vector3 v;
    v.set(raw);
    expectVector(v, 7, 8, 9);

    // Source and destination are the same array here.
    v.set(v.getVector());  // the same storage: unchanged
    expectVector(v, 7, 8, 9);

    double* p = v.getVector();
    p[0] = -1;
    p[2] = 0.25;
    // The 8 was not written through the pointer and must survive.
    expectVector(v, -1, 8, 0.25);
}

TEST(Vector3, SumIsComponentwiseAndLeavesOperandsAlone) {
    Vector3 a(1, 2, 3), b(-1, 0.5, 10);
    expectVector(a + b, 0, 2.5, 13);
    expectVector(a, 1, 2, 3);
    expectVector(b, -1, 0.5, 10);
}

}  // namespace
