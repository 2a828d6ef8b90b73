// What the format writer writes, the game's readers read back exactly:
// every count, name, float and corner of a mesh, every matrix of an
// animation (less the root's translation, which the reader takes out and
// turns into keyframe velocities), and the writer's padding rules.

#include <gtest/gtest.h>

#include <string>

#include "skeletal/Anim.h"
#include "skeletal/Mesh.h"
#include "tools/rvformat/RvFormat.h"
#include "tests/support/ScratchDir.h"

namespace {

// _scratch must stay declared before _dir, since members are built in that order and _dir takes
// its value from _scratch. Each test gets a fixture, and so a ScratchDir, of its own.
class RoundTrip : public testing::Test {
protected:
    std::string path(const std::string& name) const { return _dir + "/" + name; }
    ScratchDir _scratch;
    const std::string _dir = _scratch.path();
};

// Thirds and sevenths have no exact float form, so a value that was rounded or printed on its way
// through the file would fail the exact comparison. Base 2 gives the position (2, 2.5, -2) and a v
// of -1.
rvformat::MeshVertex vertex(float base, std::vector<float> weights) {
    rvformat::MeshVertex v;
    v.x = base, v.y = base + 0.5f, v.z = -base, v.a = 0.25f, v.b = -1.0f / 3, v.c = 0.125f, v.u = base / 7, v.v = 1 - base;
    v.weights = std::move(weights);
    return v;
}

}  // namespace

TEST_F(RoundTrip, MeshReadsBackExactly) {
    rvformat::MeshData m;
    m.influences = {7, 2, 40};
    rvformat::MeshSurface a;
    a.texture = "C:/art/skin.png";
    // The weights cover three slots in use, one slot in use, and a list shorter than the slots:
    // {0.1} has to come back as 0.1, 0, 0.
    a.vertices = {vertex(1, {1, 0, 0}), vertex(2, {0.5f, 0.25f, 0.25f}), vertex(3, {0, 0, 1}), vertex(4, {0.1f})};
    // A triangle and a four-cornered face side by side show that each face carries its own corner
    // count.
    a.faces = {{{0, 1, 2}}, {{0, 2, 3, 1}}};
    rvformat::MeshSurface b;  // no name, no faces
    b.vertices = {vertex(5, {0, 1, 0, 0.5f})};  // one weight too many: cut off
    m.surfaces = {a, b};
    ASSERT_TRUE(rvformat::writeFile(path("m.rvm"), rvformat::encodeMesh(m)));

    testing::internal::CaptureStdout();
    rv::Mesh read(path("m.rvm"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The counts are asserted, not just expected, because the loops below index the reader's
    // arrays by them.
    ASSERT_EQ(read.numInfluence, 3u);
    for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(read.influences[k], m.influences[k]);
    ASSERT_EQ(read.numSurfaces, 2u);
    for (unsigned s = 0; s < 2; ++s) {
        const rvformat::MeshSurface& w = m.surfaces[s];
        const rv::Surface& r = read.surfaces[s];
        EXPECT_EQ(std::string(r.texturename), w.texture);
        ASSERT_EQ(r.numVerts, w.vertices.size());
        for (unsigned v = 0; v < r.numVerts; ++v) {
            const rv::SuperVertex& p = r.superVerts[v];
            const rvformat::MeshVertex& q = w.vertices[v];
            const float got[8] = {p.x, p.y, p.z, p.a, p.b, p.c, p.u, p.v};
            const float put[8] = {q.x, q.y, q.z, q.a, q.b, q.c, q.u, q.v};
            for (int e = 0; e < 8; ++e) EXPECT_EQ(got[e], put[e]) << "surface " << s << " vertex " << v << " float " << e;
            // The reader's nonzeros hold slot positions, not bone numbers: weights {0, 0, 1} give
            // {2}, although slot 2 names bone 40. On surface b the fourth weight lies past the
            // three slots, so only slot 1 remains.
            std::vector<unsigned> nonzero;
            for (unsigned k = 0; k < 3; ++k) {
                const float expected = k < q.weights.size() ? q.weights[k] : 0.0f;  // short lists are padded
                EXPECT_EQ(p.weights[k], expected) << "surface " << s << " vertex " << v << " slot " << k;
                if (expected != 0) nonzero.push_back(k);
            }
            EXPECT_EQ(std::vector<unsigned>(p.nonzeros.begin(), p.nonzeros.end()), nonzero);
        }
        ASSERT_EQ(r.numFaces, w.faces.size());
        for (unsigned f = 0; f < r.numFaces; ++f) {
            ASSERT_EQ(r.faces[f].numIndices, w.faces[f].indices.size());
            for (unsigned c = 0; c < r.faces[f].numIndices; ++c) EXPECT_EQ(r.faces[f].indices[c], w.faces[f].indices[c]);
        }
    }
}

TEST_F(RoundTrip, StaticMeshHasNoWeights) {
    rvformat::MeshData m;
    rvformat::MeshSurface s;
    s.texture = "arena.png";
    s.vertices = {vertex(1, {0.5f}), vertex(2, {}), vertex(3, {})};  // weights ignored without slots
    s.faces = {{{0, 1, 2}}};
    m.surfaces = {s};
    const std::vector<std::uint8_t> bytes = rvformat::encodeMesh(m);
    // In order: header, slot count, surface count, name length with the 9 letters of "arena.png",
    // vertex count, three vertices of eight floats, face count, and one face with its corner count
    // and three indices. That makes 143 bytes, with none for weights.
    EXPECT_EQ(bytes.size(), 2u + 4 + 4 + (4 + 9) + 4 + 3 * 32 + 4 + (4 + 12));
    ASSERT_TRUE(rvformat::writeFile(path("s.rvm"), bytes));
    rv::Mesh read(path("s.rvm"), nullptr);
    ASSERT_EQ(read.numSurfaces, 1u);
    EXPECT_EQ(read.numInfluence, 0u);
    EXPECT_EQ(read.surfaces[0].superVerts[0].weights, nullptr);
    EXPECT_EQ(read.surfaces[0].superVerts[2].x, 3.0f);
}

TEST_F(RoundTrip, AnimationReadsBackLessItsRootTranslation) {
    rvformat::AnimData a;
    a.numBones = 3;
    for (int i = 0; i < 3; ++i) {
        std::vector<rvformat::Matrix16> frame;
        for (int b = 0; b < 3; ++b) {
            rvformat::Matrix16 m{};
            // Elements differ within a matrix, between bones and between keyframes, so a swapped
            // index shows. Keyframe 1, bone 2, element 4 is 0.05 + 1 + 0.2 = 1.25.
            for (int e = 0; e < 16; ++e) m[e] = 0.01f * (e + 1) + i + 0.1f * b;
            m[3] = m[7] = m[11] = 0, m[15] = 1;
            frame.push_back(m);
        }
        if (i == 2) frame.pop_back();  // a short keyframe is padded with the identity
        a.frames.push_back(frame);
    }
    ASSERT_TRUE(rvformat::writeFile(path("a.rva"), rvformat::encodeAnim(a)));
    testing::internal::CaptureStdout();
    rv::Anim read(path("a.rva"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(read.numFrames, 3u);
    ASSERT_EQ(read._numBones, 3u);
    for (unsigned i = 0; i < 3; ++i) {
        const rvformat::Matrix16 root = a.frames[i][0];
        for (unsigned b = 0; b < 3; ++b) {
            const rvformat::Matrix16 w = b < a.frames[i].size() ? a.frames[i][b] : rvformat::identity();
            const float* r = &read.frames[i].bones[b].matrix[0][0];
            for (int e = 0; e < 16; ++e) {
                // Elements 12 to 14 are the translation, and every bone loses the root's, not just
                // the root itself. The root ends at 0, and the padded bone of the last keyframe
                // ends at x = 0 - 2.13.
                const float expected = (e >= 12 && e <= 14) ? w[e] - root[e] : w[e];
                EXPECT_EQ(r[e], expected) << "keyframe " << i << " bone " << b << " element " << e;
            }
        }
    }
    // The root's steps became the velocities: one unit a keyframe on each axis.
    EXPECT_FLOAT_EQ(read.frames[0].keyframeVelocity.x, 1.0f);
    // Compared with a tolerance, since the step is a difference of rounded floats: 2.14 less 1.14
    // on y.
    EXPECT_FLOAT_EQ(read.frames[1].keyframeVelocity.y, 1.0f);
}

TEST_F(RoundTrip, AnimationWithoutKeyframesIsSixBytes) {
    rvformat::AnimData a;
    a.numBones = 5;
    const std::vector<std::uint8_t> bytes = rvformat::encodeAnim(a);
    // Two header bytes and a four-byte keyframe count are all that is written. The bone count of 5
    // is left out, which is why the reader reports 0 bones below.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xFE, 0x00, 0, 0, 0, 0}));
    ASSERT_TRUE(rvformat::writeFile(path("e.rva"), bytes));
    rv::Anim read(path("e.rva"));
    EXPECT_EQ(read.numFrames, 0u);
    EXPECT_EQ(read._numBones, 0u);
}

TEST_F(RoundTrip, UnwritablePathIsRefused) {
    // The writer does not create missing folders; it reports the failure through its return value.
    EXPECT_FALSE(rvformat::writeFile(path("no/such/folder/m.rvm"), {1, 2, 3}));
}
