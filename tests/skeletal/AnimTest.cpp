/*
 * Writes small animation files and checks what the reader makes of them. A file starts with a
 * two-byte mark and a keyframe count; if that is not zero, a bone count and the matrices follow,
 * 16 floats per bone. While loading, the reader turns the root's movement between keyframes into
 * velocities and subtracts the root's translation from each bone. Damaged files leave an animation
 * with the whole keyframes that could be read, or an empty one, plus a message; only a file that
 * cannot be opened throws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "skeletal/Anim.h"
#include "tests/skeletal/SkeletalFiles.h"

namespace {

using rvformat::AnimData;
using rvformat::Matrix16;

// A rotation-and-scale part that is not the identity, to see that only row 3 moves.
const float kTurn[4][3] = {{0, 2, 0}, {-2, 0, 0}, {0, 0, 2}, {0, 0, 0}};

// Elements 12 to 14 are the first three of row 3, where the translation is kept.
Matrix16 turnedAt(float x, float y, float z) {
    Matrix16 m = matrixOf(kTurn);
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

std::string writeAnim(const ScratchDir& dir, const std::string& name, const AnimData& data) {
    return dir.write(name, rvformat::encodeAnim(data));
}

void expectTranslation(const rv::Matrix& m, float x, float y, float z) {
    EXPECT_EQ(m.matrix[3][0], x);
    EXPECT_EQ(m.matrix[3][1], y);
    EXPECT_EQ(m.matrix[3][2], z);
}

void expectVelocity(const rv::Frame& f, float x, float y, float z) {
    EXPECT_EQ(f.keyframeVelocity.x, x);
    EXPECT_EQ(f.keyframeVelocity.y, y);
    EXPECT_EQ(f.keyframeVelocity.z, z);
}

// Six bytes: the mark and a count of zero. The bone count may be absent then, and its absence is
// not reported as a file that ends early.
TEST(AnimReader, AFileWithoutKeyframesEndsAfterItsCount) {
    ScratchDir dir;
    CoutCapture out;
    rv::Anim anim(dir.write("none.rva", {0xFE, 0x00, 0, 0, 0, 0}));
    EXPECT_EQ(anim.numFrames, 0u);
    EXPECT_EQ(anim.frames, nullptr);
    EXPECT_EQ(anim._numBones, 0u);
    EXPECT_EQ(out.text(), "");
}

TEST(AnimReader, ASingleKeyframeHasNoVelocityAndItsRootAtTheOrigin) {
    AnimData data;
    data.numBones = 2;
    data.frames = {{translation(4, 5, 6), translation(5, 5, 5)}};
    ScratchDir dir;
    rv::Anim anim(writeAnim(dir, "one.rva", data));
    ASSERT_EQ(anim.numFrames, 1u);
    ASSERT_EQ(anim._numBones, 2u);
    expectVelocity(anim.frames[0], 0, 0, 0);
    expectTranslation(anim.frames[0].bones[0], 0, 0, 0);
    // Bone 1 at (5, 5, 5) less the root at (4, 5, 6) gives (1, 0, -1).
    expectTranslation(anim.frames[0].bones[1], 1, 0, -1);
}

TEST(AnimReader, VelocitiesComeFromTheRootAsReadAndTheLastCopiesTheFirst) {
    AnimData data;
    data.numBones = 1;
    data.frames = {{translation(0, 0, 0)}, {translation(1, 0, 0)}, {translation(3, 0, 0)}};
    ScratchDir dir;
    rv::Anim anim(writeAnim(dir, "three.rva", data));
    ASSERT_EQ(anim.numFrames, 3u);
    // The root goes 0, 1, 3, so the steps are 1 and 2, and the last keyframe, with no successor,
    // repeats the first step. Taken after the root had been moved to the origin, they would all be
    // 0.
    expectVelocity(anim.frames[0], 1, 0, 0);
    expectVelocity(anim.frames[1], 2, 0, 0);
    expectVelocity(anim.frames[2], 1, 0, 0);
    for (unsigned int i = 0; i < 3; ++i) expectTranslation(anim.frames[i].bones[0], 0, 0, 0);
}

TEST(AnimReader, TheRootTranslationIsTakenFromEveryBoneAndNothingElseChanges) {
    AnimData data;
    data.numBones = 3;
    // The roots are (2, 0, 0) and (0, -1, 7). Bone 1 of the second keyframe becomes (0, 1, -7),
    // bone 2 goes from (1, 1, 1) to (1, 2, -6), and the root's step is (-2, -1, 7).
    data.frames = {{turnedAt(2, 0, 0), turnedAt(5, 1, 0), turnedAt(2, 0, 0)},
                   {turnedAt(0, -1, 7), turnedAt(0, 0, 0), turnedAt(1, 1, 1)}};
    ScratchDir dir;
    rv::Anim anim(writeAnim(dir, "root.rva", data));
    ASSERT_EQ(anim.numFrames, 2u);
    expectTranslation(anim.frames[0].bones[0], 0, 0, 0);
    expectTranslation(anim.frames[0].bones[1], 3, 1, 0);
    expectTranslation(anim.frames[0].bones[2], 0, 0, 0);
    expectTranslation(anim.frames[1].bones[1], 0, 1, -7);
    expectTranslation(anim.frames[1].bones[2], 1, 2, -6);
    expectVelocity(anim.frames[0], -2, -1, 7);
    for (unsigned int i = 0; i < 2; ++i)
        for (unsigned int b = 0; b < 3; ++b) {
            const rv::Matrix& m = anim.frames[i].bones[b];
            // The upper three rows must come through exactly as written; subtracting the root may
            // touch row 3 only.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) EXPECT_EQ(m.matrix[r][c], kTurn[r][c]);
            EXPECT_EQ(m.matrix[0][3], 0.0f);
            EXPECT_EQ(m.matrix[3][3], 1.0f);
        }
}

TEST(AnimReader, ReadsMatricesRowAfterRow) {
    Matrix16 m;
    // Element e holds e + 1, so row r and column c must read 4r + c + 1: row 2, column 3 gives 12.
    // A transposed read would swap the 2 and the 5.
    for (int e = 0; e < 16; ++e) m[e] = static_cast<float>(e + 1);
    AnimData data;
    data.numBones = 1;
    data.frames = {{m}};
    ScratchDir dir;
    rv::Anim anim(writeAnim(dir, "order.rva", data));
    const rv::Matrix& read = anim.frames[0].bones[0];
    EXPECT_EQ(read.matrix[0][1], 2.0f);
    EXPECT_EQ(read.matrix[1][0], 5.0f);
    EXPECT_EQ(read.matrix[2][3], 12.0f);
    EXPECT_EQ(read.matrix[3][3], 16.0f);
    expectTranslation(read, 0, 0, 0);  // 13, 14, 15 were the root's own translation
}

TEST(AnimReader, TheFirstTwoBytesDecideTheFormat) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* line;
    };
    // The accepted mark is FE 00. Its reverse gets a message of its own, and a file too short to
    // hold a mark is treated like any other format.
    const Case cases[] = {
        {{0x00, 0xFE, 0, 0, 0, 1}, "File format has wrong byte order. (I'll run a converter here later)"},
        {{0xFF, 0x00, 0, 0, 0, 0}, "Not rva format."},  // a mesh file
        {{0xFE}, "Not rva format."},
        {{}, "Not rva format."},
    };
    ScratchDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = dir.write("mark" + std::to_string(n++) + ".rva", c.bytes);
        // The two streams are captured apart because the fixed line goes to one and the line
        // naming the file to the other.
        CoutCapture out, err(std::cerr);
        rv::Anim anim(file);
        EXPECT_EQ(out.text(), std::string(c.line) + "\n");
        // The fixed line does not say which file; one line on stderr does.
        ASSERT_EQ(err.lines().size(), 1u) << err.text();
        EXPECT_EQ(err.lines()[0].rfind(file + ": ", 0), 0u) << err.text();
        EXPECT_EQ(anim.numFrames, 0u);
        EXPECT_EQ(anim.frames, nullptr);
        EXPECT_EQ(anim._numBones, 0u);
    }
}

TEST(AnimReader, AFileThatCannotBeOpenedIsNamedAndThrowsOne) {
    ScratchDir dir;
    const std::string file = dir / "nowhere/missing.rva";
    CoutCapture out;
    try {
        rv::Anim anim(file);
        FAIL() << "no exception";
    } catch (int e) {
        // The thrown value is a plain int, so a handler for std::exception would not catch it.
        EXPECT_EQ(e, 1);
    }
    EXPECT_EQ(out.text(), "Could not open the file, " + file + "\n");
}

TEST(AnimReader, KeepsOnlyTheKeyframesThatAreWhole) {
    AnimData data;
    data.numBones = 2;
    data.frames = {{translation(0, 0, 0), translation(1, 1, 1)},
                   {translation(2, 0, 0), translation(1, 1, 1)},
                   {translation(5, 0, 0), translation(1, 1, 1)}};
    // A header of 2 + 4 + 4 = 10 bytes, then three keyframes of 2 bones at 64 bytes each: 10 + 3 *
    // 128 = 394 bytes.
    const std::vector<std::uint8_t> good = rvformat::encodeAnim(data);
    struct Case {
        const char* what;
        std::size_t size;        // bytes kept of the good file
        std::uint32_t frames;    // patched keyframe count (0: as written)
        std::uint32_t bones;     // patched bone count (0: as written)
        unsigned int numFrames;  // what the animation then holds
    };
    // Half a keyframe keeps 202 bytes, room for one whole keyframe and one bone of the next. A
    // count of 4000000000 keyframes still yields the three that are there. With as many bones not
    // even one keyframe fits, so nothing is kept.
    const Case cases[] = {
        {"count cut", 4, 0, 0, 0},
        {"bone count cut", 8, 0, 0, 0},
        {"half a keyframe", 10 + 128 + 64, 0, 0, 1},
        {"a keyframe short", good.size() - 1, 0, 0, 2},
        {"billions of keyframes", good.size(), 4000000000u, 0, 3},
        {"billions of bones", good.size(), 0, 4000000000u, 0},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        // Patched before the cut, while offsets 2 (keyframe count) and 6 (bone count) surely
        // exist.
        if (c.frames) patchU32(bytes, 2, c.frames);
        if (c.bones) patchU32(bytes, 6, c.bones);
        bytes.resize(c.size);
        const std::string file = dir.write(std::string(c.what) + ".rva", bytes);
        CoutCapture out;
        rv::Anim anim(file);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(anim.numFrames, c.numFrames);
        EXPECT_EQ(anim.frames == nullptr, c.numFrames == 0);
        // The bone count goes back to 0 with the keyframes, so an empty animation never claims
        // bones.
        EXPECT_EQ(anim._numBones, c.numFrames ? 2u : 0u);
        const auto lines = out.lines();
        ASSERT_EQ(lines.size(), 1u) << out.text();
        // Finding the text at position 0 is a starts-with test: the line must begin with the path.
        EXPECT_EQ(lines[0].rfind(file + ": file ends early", 0), 0u) << lines[0];
        // ... and says what is left of the animation.
        const std::string left =
            c.numFrames ? "; the " + std::to_string(c.numFrames) + " read are kept" : "; nothing to play";
        // An ends-with test. The smaller of the two lengths is subtracted so that a short line
        // fails the comparison instead of making the position wrap around.
        EXPECT_EQ(lines[0].substr(lines[0].size() - std::min(lines[0].size(), left.size())), left) << lines[0];
        // Below two keyframes there is no step to measure and no second keyframe to look at.
        if (c.numFrames >= 2) {
            // The velocities of what was kept, the last copying the first.
            expectVelocity(anim.frames[0], 2, 0, 0);
            expectVelocity(anim.frames[c.numFrames - 1], 2, 0, 0);
            // The second root stands at (2, 0, 0), so its bone 1 goes from (1, 1, 1) to (-1, 1,
            // 1).
            expectTranslation(anim.frames[1].bones[1], -1, 1, 1);
        }
    }
}

TEST(AnimReader, KeyframesWithoutBonesLeaveTheAnimationEmpty) {
    ScratchDir dir;
    // The mark, a count of 5 and a bone count of 0. Such keyframes take no bytes, so the file does
    // not end early, yet there is nothing to pose; hence the separate message.
    const std::string file = dir.write("nobones.rva", {0xFE, 0x00, 5, 0, 0, 0, 0, 0, 0, 0});
    CoutCapture out;
    rv::Anim anim(file);
    EXPECT_EQ(anim.numFrames, 0u);
    EXPECT_EQ(anim.frames, nullptr);
    EXPECT_EQ(anim._numBones, 0u);
    EXPECT_EQ(out.text(), file + ": 5 keyframes without bones, nothing to play\n");
}

}  // namespace
