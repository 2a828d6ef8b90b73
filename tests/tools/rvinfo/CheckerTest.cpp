// The checkers against small files written with the format writer: a clean
// mesh and animation find nothing, and each kind of fault is found, counted
// and named, also in files that end early or whose counts overrun them.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "tools/rvinfo/AnimChecker.h"
#include "tools/rvinfo/MeshChecker.h"
#include "tools/rvformat/RvFormat.h"

namespace {

// A square facing +Z (counter-clockwise seen from +Z) on two bones, and a
// triangle on a second surface.
rvformat::MeshData goodMesh() {
    // The tests spoil copies of this mesh one detail at a time, so it must stay free of problems
    // and warnings itself. Its figures are expected literally further down: 4 + 3 vertices, 2
    // faces, and 2 + 1 triangles. A change here means changing those too.
    rvformat::MeshData m;
    m.influences = {0, 1};
    rvformat::MeshSurface s;
    s.texture = "skin.png";
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        rvformat::MeshVertex v;
        v.x = c[0], v.y = c[1], v.c = 1;
        v.weights = {0.25f, 0.75f};
        s.vertices.push_back(v);
    }
    s.faces.push_back({{0, 1, 2, 3}});
    m.surfaces.push_back(s);
    // The copy keeps the normals and weights of the square and loses only its fourth corner. Index
    // 3, valid on the first surface, is therefore the first one out of range on this one.
    rvformat::MeshSurface t = s;
    t.texture = "other.png";
    t.vertices.pop_back();
    t.faces = {{{0, 1, 2}}};
    m.surfaces.push_back(t);
    return m;
}

// Three keyframes of two bones; the last repeats the first, the root moves.
rvformat::AnimData goodAnim() {
    // The arm follows the root along x at a constant 0.5, so once the root's translation is taken
    // out only its y changes: 0, 0.25, 0. The first and last poses then agree although the
    // skeleton has moved 2 units, and the middle one differs from both.
    rvformat::AnimData a;
    a.numBones = 2;
    for (int i = 0; i < 3; ++i) {
        rvformat::Matrix16 root = rvformat::identity(), arm = rvformat::identity();
        root[12] = static_cast<float>(i);  // the whole skeleton walks along x
        arm[12] = root[12] + 0.5f;
        arm[13] = i == 1 ? 0.25f : 0.0f;
        a.frames.push_back({root, arm});
    }
    return a;
}

// A bone count of -1 stands for an unknown skeleton, against which no bone number is checked.
Report mesh(const rvformat::MeshData& m, long bones = -1) { return MeshChecker::inspect(rvformat::encodeMesh(m), bones); }

// For tests that need only the report; the bone count that inspect hands back is dropped.
Report anim(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t bones = 0;
    return AnimChecker::inspect(bytes, bones);
}

// A figure missing from the report comes back as an empty text, which equals none of the expected
// values, so the test fails with a readable message.
std::string figure(const Report& r, const std::string& name) {
    for (const auto& [n, v] : r.figures())
        if (n == name) return v;
    return "";
}

}  // namespace

TEST(MeshChecker, CleanMeshHasNoProblemAndItsFigures) {
    const Report r = mesh(goodMesh(), 2);
    EXPECT_TRUE(r.clean()) << testing::PrintToString(r.problemLines());
    EXPECT_EQ(figure(r, "surfaces"), "2");
    EXPECT_EQ(figure(r, "vertices"), "7");
    EXPECT_EQ(figure(r, "faces"), "2");
    EXPECT_EQ(figure(r, "triangles"), "3");
    EXPECT_EQ(figure(r, "highest bone"), "1");
    EXPECT_EQ(figure(r, "bounds"), "(0, 0, 0) to (1, 1, 0)");
}

// One row of the table: spoil edits a fresh goodMesh, kind is the exact name the problem is
// counted under, and count is how often it must occur.
struct MeshFault {
    const char* name;
    std::function<void(rvformat::MeshData&)> spoil;
    const char* kind;
    std::size_t count;
};

class MeshFaults : public testing::TestWithParam<MeshFault> {};

TEST_P(MeshFaults, AreFoundAndCounted) {
    rvformat::MeshData m = goodMesh();
    GetParam().spoil(m);
    const Report r = mesh(m, 2);
    EXPECT_EQ(r.count(GetParam().kind), GetParam().count) << testing::PrintToString(r.problemLines());
    // The total must equal the count of the one kind, so a fault that also sets off a second check
    // fails here. A new row therefore has to break a single rule.
    EXPECT_EQ(r.problemCount(), GetParam().count) << testing::PrintToString(r.problemLines());
}

// Each row keeps the other rules intact. NegativeWeight uses -0.5 and 1.5, which still sum to 1,
// and BoneBeyondSkeleton names bone 2 where a skeleton of two has only 0 and 1. The last argument
// makes the row's name part of the test's name, so names must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, MeshFaults,
    testing::Values(
        MeshFault{"IndexPastTheVertices", [](rvformat::MeshData& m) { m.surfaces[1].faces[0].indices[2] = 3; },
                  "face index out of range", 1},
        MeshFault{"FaceOfTwoCorners", [](rvformat::MeshData& m) { m.surfaces[0].faces.push_back({{0, 1}}); },
                  "face with fewer than 3 corners", 1},
        MeshFault{"WeightsShort", [](rvformat::MeshData& m) { m.surfaces[0].vertices[2].weights = {0.25f, 0.5f}; },
                  "weights do not sum to 1", 1},
        MeshFault{"WeightsOver", [](rvformat::MeshData& m) {
                      // Problems are counted per vertex: all three corners now sum to 1.5, hence
                      // the 3 below.
                      for (auto& v : m.surfaces[1].vertices) v.weights = {1.0f, 0.5f};
                  },
                  "weights do not sum to 1", 3},
        MeshFault{"NegativeWeight", [](rvformat::MeshData& m) { m.surfaces[0].vertices[0].weights = {-0.5f, 1.5f}; },
                  "negative weight", 1},
        MeshFault{"NotANumber", [](rvformat::MeshData& m) { m.surfaces[0].vertices[1].y = std::numeric_limits<float>::quiet_NaN(); },
                  "not a number", 1},
        MeshFault{"BoneBeyondSkeleton", [](rvformat::MeshData& m) { m.influences[1] = 2; }, "bone beyond the skeleton", 1}),
    [](const testing::TestParamInfo<MeshFault>& p) { return std::string(p.param.name); });

// Faces wound against their normals are the artist's choice: a warning with
// their count and the first, in the words rvconvert uses, never a problem.
TEST(MeshChecker, FacesWoundAgainstTheirNormalsAreAWarning) {
    // The first case reverses the corners of the square. The second also turns the normals of the
    // triangle and leaves its corners alone, since either change sets winding against normal.
    // Three turned normals still count as one face, so the total is 2, and the wording changes
    // from singular to plural.
    const struct {
        std::function<void(rvformat::MeshData&)> spoil;
        const char* warning;
    } cases[] = {
        {[](rvformat::MeshData& m) { m.surfaces[0].faces[0].indices = {0, 3, 2, 1}; },
         "1 face turns clockwise seen from the side its normals face (surface 0 face 0); the game draws it as it is"},
        {[](rvformat::MeshData& m) {
             m.surfaces[0].faces[0].indices = {0, 3, 2, 1};
             for (auto& v : m.surfaces[1].vertices) v.c = -1;
         },
         "2 faces turn clockwise seen from the side their normals face (the first: surface 0 face 0); the game draws "
         "them as they are"},
    };
    for (const auto& c : cases) {
        rvformat::MeshData m = goodMesh();
        c.spoil(m);
        const Report r = mesh(m, 2);
        EXPECT_TRUE(r.clean()) << testing::PrintToString(r.problemLines());
        EXPECT_EQ(r.warnings(), std::vector<std::string>{c.warning});
    }
}

TEST(MeshChecker, WeightsWithinToleranceAndStaticMeshesPass) {
    rvformat::MeshData m = goodMesh();
    // The sum is about 1.00005, inside the tolerance, whereas the 0.75 in the fault table is
    // outside it.
    m.surfaces[0].vertices[0].weights = {0.25f, 0.75f + 5e-5f};
    EXPECT_TRUE(mesh(m, 2).clean());
    m.influences.clear();  // a static mesh stores no weights at all
    EXPECT_TRUE(mesh(m).clean());
}

TEST(MeshChecker, UnknownSkeletonChecksNoBones) {
    rvformat::MeshData m = goodMesh();
    // Bones count from 0, so a skeleton of 1000 ends at bone 999 and bone 1000 is one too far;
    // with 1001 bones it is the last valid one.
    m.influences[1] = 1000;
    EXPECT_TRUE(mesh(m, -1).clean());
    EXPECT_EQ(mesh(m, 1000).count("bone beyond the skeleton"), 1u);
    EXPECT_EQ(mesh(m, 1001).count("bone beyond the skeleton"), 0u);
}

TEST(MeshChecker, EveryCutOfTheFileIsTruncatedNeverACrash) {
    const std::vector<std::uint8_t> bytes = rvformat::encodeMesh(goodMesh());
    // Covers every length from the empty file to one byte short of the whole. Exactly one
    // "truncated" is wanted each time, so the checker may not report the same missing end again
    // for later parts.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const Report r = MeshChecker::inspect(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n), 2);
        EXPECT_EQ(r.count("truncated"), 1u) << "cut at " << n;
    }
}

TEST(MeshChecker, HugeCountsAreCheckedAgainstTheBytesLeft) {
    // A vertex count of 2^32 - 1 in a tiny file: reported, not allocated.
    std::vector<std::uint8_t> bytes = rvformat::encodeMesh(goodMesh());
    // The 8 after the slot count is the two influences of four bytes each, and the last 8 the
    // letters of "skin.png", which puts the vertex count at byte 30. Another texture name or slot
    // count in goodMesh moves it.
    const std::size_t vertexCount = 2 + 4 + 8 + 4 + 4 + 8;  // header, slots, surfaces, name length, "skin.png"
    // Four bytes of FF read as 4294967295. At 32 bytes or more for each vertex that would be over
    // 137 GB, so the count has to be compared with the bytes left before any memory is taken for
    // it.
    for (int i = 0; i < 4; ++i) bytes[vertexCount + i] = 0xFF;
    const Report r = MeshChecker::inspect(bytes, 2);
    ASSERT_EQ(r.count("truncated"), 1u);
    EXPECT_NE(r.problemLines()[0].find("4294967295 vertices"), std::string::npos) << r.problemLines()[0];
}

TEST(MeshChecker, OtherFilesAreNamed) {
    EXPECT_EQ(MeshChecker::inspect({0x00, 0xFF, 0, 0, 0, 0}, -1).count("byte order"), 1u);
    // A well-formed file of the other kind is named as such, apart from the swapped header bytes
    // above.
    EXPECT_EQ(MeshChecker::inspect(rvformat::encodeAnim(goodAnim()), -1).count("not a mesh file"), 1u);
    const Report trailing = MeshChecker::inspect([] {
        auto b = rvformat::encodeMesh(goodMesh());
        b.push_back(7);
        return b;
    }(), 2);
    EXPECT_TRUE(trailing.clean());
    // Extra bytes are a note and leave the report clean. It is looked up as the last note, so
    // other notes may stand before it.
    EXPECT_EQ(trailing.notes().back(), "1 bytes after the last face, which the game ignores");
}

TEST(AnimChecker, CleanLoopHasNoProblemAndItsFigures) {
    std::uint32_t bones = 0;
    const Report r = AnimChecker::inspect(rvformat::encodeAnim(goodAnim()), bones);
    EXPECT_TRUE(r.clean()) << testing::PrintToString(r.problemLines());
    // inspect also hands back the bone count it read, through its second argument.
    EXPECT_EQ(bones, 2u);
    EXPECT_EQ(figure(r, "keyframes"), "3");
    // The root walks 2 units; with it taken out the last pose is the first.
    EXPECT_EQ(figure(r, "root travel"), "(2, 0, 0)");
}

struct AnimFault {
    const char* name;
    std::function<void(rvformat::AnimData&)> spoil;
    const char* kind;
};

class AnimFaults : public testing::TestWithParam<AnimFault> {};

TEST_P(AnimFaults, AreFound) {
    rvformat::AnimData a = goodAnim();
    GetParam().spoil(a);
    const Report r = anim(rvformat::encodeAnim(a));
    EXPECT_EQ(r.count(GetParam().kind), 1u) << testing::PrintToString(r.problemLines());
    // As with the meshes, a row may set off one problem only.
    EXPECT_EQ(r.problemCount(), 1u) << testing::PrintToString(r.problemLines());
}

// Column3 and Infinite spoil the middle keyframe, because the loop check compares the last pose
// with the first and would otherwise add a problem of its own. Element 7 is the last of row 1,
// which must be 0. LastPoseDiffers moves the arm by 0.01 and LastPoseTurned changes a rotation
// element from 1 to 0.5, so both parts of a matrix are compared.
INSTANTIATE_TEST_SUITE_P(
    Table, AnimFaults,
    testing::Values(
        AnimFault{"LastPoseDiffers", [](rvformat::AnimData& a) { a.frames[2][1][13] = 0.01f; }, "loop does not close"},
        AnimFault{"LastPoseTurned", [](rvformat::AnimData& a) { a.frames[2][1][0] = 0.5f; }, "loop does not close"},
        AnimFault{"OneKeyframe", [](rvformat::AnimData& a) { a.frames.resize(1); }, "too few keyframes"},
        AnimFault{"NoKeyframes", [](rvformat::AnimData& a) { a.frames.clear(); }, "too few keyframes"},
        AnimFault{"NoBones", [](rvformat::AnimData& a) { a.numBones = 0; }, "keyframes without bones"},
        AnimFault{"Column3", [](rvformat::AnimData& a) { a.frames[1][1][7] = 1; }, "matrix column 3"},
        AnimFault{"Infinite", [](rvformat::AnimData& a) { a.frames[1][0][5] = std::numeric_limits<float>::infinity(); }, "not a number"}),
    [](const testing::TestParamInfo<AnimFault>& p) { return std::string(p.param.name); });

TEST(AnimChecker, LoopWithinToleranceCloses) {
    rvformat::AnimData a = goodAnim();
    // 0.00005 passes where the 0.01 of the table does not, so the tolerance lies between them.
    a.frames[2][1][13] += 5e-5f;
    EXPECT_TRUE(anim(rvformat::encodeAnim(a)).clean());
}

TEST(AnimChecker, ShortFilesSayHowMuchIsThere) {
    const std::vector<std::uint8_t> bytes = rvformat::encodeAnim(goodAnim());
    // Two whole keyframes and part of the third: truncated, and the loop
    // check runs on the two that are there.
    const Report r = anim(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 10));
    ASSERT_EQ(r.count("truncated"), 1u);
    EXPECT_NE(r.problemLines()[0].find("only 2 complete keyframes"), std::string::npos) << r.problemLines()[0];
    // With the third keyframe incomplete, the second counts as the last; its arm is at y 0.25
    // against 0 in the first, so the loop is reported open.
    EXPECT_EQ(r.count("loop does not close"), 1u);
    // These cuts all end within the header, the keyframe count or the bone count, before the first
    // matrix.
    for (std::size_t n = 0; n < 10; ++n)
        EXPECT_FALSE(anim(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n)).clean()) << "cut at " << n;
    // A bone count that would need more bytes than any file has.
    std::vector<std::uint8_t> huge = bytes;
    // Bytes 6 to 9 hold the bone count, after the two header bytes and the keyframe count.
    // 4294967295 bones of 16 floats over three keyframes would take hundreds of gigabytes.
    for (int i = 6; i < 10; ++i) huge[i] = 0xFF;
    EXPECT_EQ(anim(huge).count("truncated"), 1u);
}

TEST(AnimChecker, OtherFilesAreNamed) {
    EXPECT_EQ(anim({0x00, 0xFE, 1, 0, 0, 0}).count("byte order"), 1u);
    EXPECT_EQ(anim(rvformat::encodeMesh(goodMesh())).count("not an animation file"), 1u);
}

TEST(Report, KeepsTheFirstFewOfAKindAndCountsTheRest) {
    Report r;
    // Five of the eight are kept word for word and the other three fold into one line. With
    // "other" that makes 5 + 1 + 1 = 7 lines, while problemCount still counts all 9.
    for (int i = 0; i < 8; ++i) r.problem("kind", "instance " + std::to_string(i));
    r.problem("other", "x");
    const auto lines = r.problemLines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "kind: instance 0");
    EXPECT_EQ(lines[5], "kind: ... and 3 more");
    EXPECT_EQ(lines[6], "other: x");
    EXPECT_EQ(r.problemCount(), 9u);
}

// A strip of triangles with the given number of vertices, all on bone 0.
rvformat::MeshData meshOfVertices(std::size_t count) {
    rvformat::MeshData m;
    m.influences = {0};
    rvformat::MeshSurface s;
    s.texture = "strip.png";
    for (std::size_t i = 0; i < count; ++i) {
        rvformat::MeshVertex v;
        v.x = static_cast<float>(i / 2), v.y = static_cast<float>(i % 2), v.c = 1;
        v.weights = {1.0f};
        s.vertices.push_back(v);
    }
    // Steps by two because the strip's odd triangles would turn the other way with this corner
    // order and bring a winding warning. Corners 0, 2, 1 lie at (0, 0), (1, 0), (0, 1),
    // counter-clockwise from +Z like the normals. Fewer than three vertices give no face.
    for (std::uint32_t i = 0; i + 2 < count; i += 2) s.faces.push_back({{i, i + 2, i + 1}});
    m.surfaces = {s};
    return m;
}

TEST(MeshChecker, WarnsOfMeshesFarLargerThanTheGamesCharacter) {
    // By the expected text the limit is 10 times 1633, or 16330 vertices. That many still pass
    // without a warning and 16331 bring one, which leaves the report clean.
    const std::size_t limit = MeshChecker::kSmoothFactor * MeshChecker::kGameCharacterVertices;
    const Report atLimit = mesh(meshOfVertices(limit));
    EXPECT_EQ(atLimit.warnings(), std::vector<std::string>{});
    const Report beyond = mesh(meshOfVertices(limit + 1));
    EXPECT_TRUE(beyond.clean()) << testing::PrintToString(beyond.problemLines());
    EXPECT_EQ(beyond.warnings(),
              std::vector<std::string>{std::to_string(limit + 1) +
                                       " vertices, more than 10 times the 1633 of the game's own character: "
                                       "the game may not draw it smoothly"});
}

TEST(MeshChecker, BonesBeyondTheGamesSlotsAreProblemsWhenAsked) {
    rvformat::MeshData m = goodMesh();
    m.influences = {0, 49};
    EXPECT_TRUE(mesh(m, 50).clean());
    // The third argument is the number of slots the game has, apart from the skeleton's size. Bone
    // 49 exists in a skeleton of 50, so the call above finds nothing, but 49 slots end at bone 48.
    // The last check below takes bone 48 as the highest one allowed.
    const Report r = MeshChecker::inspect(rvformat::encodeMesh(m), 50, 49);
    EXPECT_EQ(r.problemLines(), std::vector<std::string>{"bone beyond the game's slots: influence slot 1 names bone "
                                                         "49; the game switches only bones 0 to 48 from clip to clip"});
    m.influences = {0, 48};
    EXPECT_TRUE(MeshChecker::inspect(rvformat::encodeMesh(m), 49, 49).clean());
}

