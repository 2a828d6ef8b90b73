/*
 * Checks rv::SkinVertices, which blends each input vertex through a table of matrix pointers, one
 * per weight slot. The small cases build vertices with setVertex, run them through one or more
 * matrices and compare the output with values worked out by hand. The last case feeds random data
 * to both the library and referenceSkin and demands identical bits. Together they fix the rules
 * for offsets, unnormalised weights, vertices without influences, slots beyond the table and the
 * order of floating-point evaluation.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "skeletal/Skinning.h"

namespace {

rv::Matrix matrix(std::initializer_list<float> rowMajor16) {
    rv::Matrix m;
    // The length comes from the matrix and not from the list, so a caller has to pass all sixteen
    // floats or the copy reads past them.
    std::memcpy(m.matrix, rowMajor16.begin(), sizeof m.matrix);
    return m;
}

rv::Matrix translated(float x, float y, float z) {
    return matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
}

// A vertex as the reader builds it: weights per slot, nonzeros the slots != 0.
void setVertex(rv::SuperVertex& v, float x, float y, float z, float a, float b, float c,
               const std::vector<float>& weights) {
    v.x = x, v.y = y, v.z = z, v.a = a, v.b = b, v.c = c;
    v.u = 0.25f, v.v = 0.75f;
    // A vertex may be set more than once, so the previous array is released first; weights must
    // therefore be null or come from new[] when this runs.
    delete[] v.weights;
    v.weights = weights.empty() ? nullptr : new float[weights.size()];
    v.nonzeros.clear();
    for (unsigned int k = 0; k < weights.size(); ++k) {
        v.weights[k] = weights[k];
        // Negative zero compares equal to zero, so a weight of -0.0f gets no entry in nonzeros
        // although it stays in weights.
        if (weights[k] != 0.0f) v.nonzeros.push_back(k);
    }
}

// The formula written out component by component, as plainly as possible.
void referenceSkin(const rv::SuperVertex& in, rv::SuperVertex& out, const rv::Matrix* const* slots) {
    out.x = out.y = out.z = out.a = out.b = out.c = 0.0f;
    for (unsigned int k : in.nonzeros) {
        const float(*m)[4] = slots[k]->matrix;
        const float w = in.weights[k];
        // The weight multiplies the finished sum, offset m[3][0] included. Distributing it over
        // the terms would be equal on paper but can round differently, and the bit comparison
        // below would fail.
        out.x += w * (in.x * m[0][0] + in.y * m[1][0] + in.z * m[2][0] + m[3][0]);
        out.y += w * (in.x * m[0][1] + in.y * m[1][1] + in.z * m[2][1] + m[3][1]);
        out.z += w * (in.x * m[0][2] + in.y * m[1][2] + in.z * m[2][2] + m[3][2]);
        out.a += w * (in.a * m[0][0] + in.b * m[1][0] + in.c * m[2][0]);
        out.b += w * (in.a * m[0][1] + in.b * m[1][1] + in.c * m[2][1]);
        out.c += w * (in.a * m[0][2] + in.b * m[1][2] + in.c * m[2][2]);
    }
}

void expectPose(const rv::SuperVertex& v, std::initializer_list<float> xyzabc) {
    const float* want = xyzabc.begin();
    // Exact comparison works because the hand-made cases use small values that floats represent
    // without rounding. It also accepts -0 where 0 is wanted.
    EXPECT_EQ(v.x, want[0]);
    EXPECT_EQ(v.y, want[1]);
    EXPECT_EQ(v.z, want[2]);
    EXPECT_EQ(v.a, want[3]);
    EXPECT_EQ(v.b, want[4]);
    EXPECT_EQ(v.c, want[5]);
}

TEST(Skinning, ATranslationMovesThePointAndLeavesTheNormal) {
    rv::SuperVertex in[1], out[1];
    setVertex(in[0], 1, 1, 1, 0, 0, 1, {1.0f});
    const rv::Matrix m = translated(1, 2, 3);
    const rv::Matrix* slots[] = {&m};
    rv::SkinVertices(in, out, 1, slots, 1);
    expectPose(out[0], {2, 3, 4, 0, 0, 1});
}

TEST(Skinning, TheOriginLandsOnRowThreeAndNormalsIgnoreIt) {
    rv::SuperVertex in[2], out[2];
    setVertex(in[0], 0, 0, 0, 0, 0, 0, {1.0f});
    setVertex(in[1], 1, 0, 0, 1, 0, 0, {1.0f});
    const rv::Matrix m = matrix({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1});
    const rv::Matrix* slots[] = {&m};
    rv::SkinVertices(in, out, 2, slots, 1);
    expectPose(out[0], {7, 8, 9, 0, 0, 0});
    // Row vector times matrix: x' = x*m00 + ..., so +x turns to +y.
    expectPose(out[1], {7, 9, 9, 0, 1, 0});
}

TEST(Skinning, WeightsScaleEachInfluenceAndAreNotNormalised) {
    rv::SuperVertex in[1], out[1];
    setVertex(in[0], 1, 0, 0, 0, 1, 0, {2.0f, 0.0f, 0.5f});
    const rv::Matrix a = translated(1, 0, 0), unused = translated(100, 100, 100), b = translated(0, 4, 0);
    const rv::Matrix* slots[] = {&a, &unused, &b};
    rv::SkinVertices(in, out, 1, slots, 3);
    // 2 * (2, 0, 0) + 0.5 * (1, 4, 0); normals 2 * n + 0.5 * n.
    expectPose(out[0], {4.5f, 2, 0, 0, 2.5f, 0});
}

TEST(Skinning, AVertexWithoutInfluencesCollapsesToZeroAndKeepsItsTextureCoordinates) {
    rv::SuperVertex in[1], out[1];
    setVertex(in[0], 5, 6, 7, 0, 1, 0, {0.0f, -0.0f});
    // The stale x has to be overwritten with 0, while u and v have to survive. They differ from
    // the 0.25 and 0.75 that setVertex gives the input, so copying them across would be noticed.
    out[0].x = 99, out[0].u = 0.5f, out[0].v = 0.125f;
    const rv::Matrix m = translated(1, 2, 3);
    const rv::Matrix* slots[] = {&m, &m};
    rv::SkinVertices(in, out, 1, slots, 2);
    expectPose(out[0], {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(out[0].u, 0.5f);
    EXPECT_EQ(out[0].v, 0.125f);
}

TEST(Skinning, SlotsPastTheTableContributeNothing) {
    rv::SuperVertex in[1], out[1];
    setVertex(in[0], 1, 1, 1, 1, 0, 0, {1.0f, 1.0f});
    const rv::Matrix m = translated(1, 0, 0);
    const rv::Matrix* slots[] = {&m};
    rv::SkinVertices(in, out, 1, slots, 1);  // slot 1 is not in a table of one
    // Only slot 0 counts: x is 1 + 1 = 2 with weight 1. A second contribution from slot 1 would at
    // least double the normal.
    expectPose(out[0], {2, 1, 1, 1, 0, 0});
}

TEST(Skinning, MatchesTheFormulaBitForBit) {
    // Random bind poses, weights and full matrices: any change of evaluation
    // order (distributing the weight, summing in another order, fusing)
    // shows up in the last bits of some of the 4000 vertices.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    std::uniform_int_distribution<int> count(0, 4);
    const unsigned int slotCount = 6, n = 4000;
    std::vector<rv::Matrix> matrices(slotCount);
    for (rv::Matrix& m : matrices) {
        for (auto& row : m.matrix)
            for (float& e : row) e = value(rng);
        // A fourth column of 0, 0, 0, 1 keeps the matrices affine, as the formula reads only the
        // first three columns.
        m.matrix[0][3] = m.matrix[1][3] = m.matrix[2][3] = 0.0f;
        m.matrix[3][3] = 1.0f;
    }
    std::vector<const rv::Matrix*> slots;
    for (const rv::Matrix& m : matrices) slots.push_back(&m);
    std::vector<rv::SuperVertex> in(n), out(n), expected(n);
    for (rv::SuperVertex& v : in) {
        std::vector<float> weights(slotCount, 0.0f);
        // Up to four draws choose among six slots, and a repeated slot overwrites its earlier
        // weight. A vertex thus has zero to four influences, with weights between about -1 and 1
        // that need not add up to 1.
        for (int i = count(rng); i > 0; --i) weights[rng() % slotCount] = value(rng) / 3.0f;
        // The order in which these arguments draw from rng is left to the compiler, so the
        // vertices can differ between builds. The test holds regardless, since both sides read the
        // same input.
        setVertex(v, value(rng), value(rng), value(rng), value(rng), value(rng), value(rng), weights);
    }
    rv::SkinVertices(in.data(), out.data(), n, slots.data(), slotCount);
    for (unsigned int i = 0; i < n; ++i) {
        referenceSkin(in[i], expected[i], slots.data());
        const float got[] = {out[i].x, out[i].y, out[i].z, out[i].a, out[i].b, out[i].c};
        const float want[] = {expected[i].x, expected[i].y, expected[i].z,
                              expected[i].a, expected[i].b, expected[i].c};
        // Comparing bytes is stricter than ==, as it tells -0 from 0.
        ASSERT_EQ(std::memcmp(got, want, sizeof got), 0) << "vertex " << i;
    }
}

}  // namespace
