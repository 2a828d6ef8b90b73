/*
 * Checks the shared animation cache by rewriting files behind its back: the keyframe count of a
 * returned animation tells which version of the file was read. Lookups go by the exact path
 * string, and a malformed file is kept as an empty entry while a missing one is not kept. Calls to
 * instance and release are counted, and the cache lives until they balance. The cache outlasts a
 * single test, so the fixture drops it before and after each one.
 */
#include <gtest/gtest.h>

#include <string>

#include "skeletal/AnimCacher.h"
#include "tests/skeletal/SkeletalFiles.h"

namespace {

// Encodes an animation of identity matrices. Only the number of keyframes matters to the callers,
// who use it to tell file versions apart.
std::vector<std::uint8_t> frames(unsigned int count, unsigned int bones = 2) {
    rvformat::AnimData data;
    data.numBones = bones;
    data.frames.assign(count, std::vector<rvformat::Matrix16>(bones, rvformat::identity()));
    return rvformat::encodeAnim(data);
}

class AnimCacherTest : public ::testing::Test {
protected:
    void SetUp() override { dropAnimCache(); }
    void TearDown() override { dropAnimCache(); }
    ScratchDir dir;
};

TEST_F(AnimCacherTest, ReadsAFileOncePerExactName) {
    const std::string file = dir.write("walk.rva", frames(3));
    rv::Anim* first = rv::AnimCacher::instance()->GetAnim(file);
    dir.write("walk.rva", frames(5));
    rv::Anim* second = rv::AnimCacher::instance()->GetAnim(file);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->numFrames, 3u);
    // The doubled slash leads to the same file on disk but makes a different string, hence a
    // second entry that sees the 5 keyframes.
    const std::string other = file.substr(0, file.rfind('/')) + "//walk.rva";
    rv::Anim* third = rv::AnimCacher::instance()->GetAnim(other);
    EXPECT_NE(third, first);
    EXPECT_EQ(third->numFrames, 5u);
}

TEST_F(AnimCacherTest, AMalformedFileIsCachedEmptyAndReportedOnce) {
    const std::string file = dir.write("mesh.rva", {0xFF, 0x00, 0, 0, 0, 0});
    CoutCapture out;
    rv::Anim* first = rv::AnimCacher::instance()->GetAnim(file);
    EXPECT_EQ(rv::AnimCacher::instance()->GetAnim(file), first);
    EXPECT_EQ(first->numFrames, 0u);
    // One line after two lookups shows that the second was answered from the cache without reading
    // again.
    EXPECT_EQ(out.text(), "Not rva format.\n");
}

TEST_F(AnimCacherTest, AMissingFileThrowsAndIsNotCached) {
    const std::string file = dir / "late.rva";
    CoutCapture out;
    EXPECT_THROW(rv::AnimCacher::instance()->GetAnim(file), int);
    EXPECT_EQ(out.text(), "Could not open the file, " + file + "\n");
    // Had the failed lookup left an entry, the file written now would not be seen.
    dir.write("late.rva", frames(2));
    EXPECT_EQ(rv::AnimCacher::instance()->GetAnim(file)->numFrames, 2u);
}

TEST_F(AnimCacherTest, InstanceAndReleaseCountAndTheLastReleaseEmptiesTheCache) {
    const std::string file = dir.write("count.rva", frames(2));
    rv::AnimCacher* a = rv::AnimCacher::instance();
    EXPECT_EQ(rv::AnimCacher::instance(), a);
    EXPECT_EQ(rv::AnimCacher::instance(), a);
    a->GetAnim(file);
    dir.write("count.rva", frames(4));
    // Three calls to instance so far; these two releases leave one holder. The call below makes it
    // two, and the next two releases bring it to zero. From then on the pointer a must not be
    // used.
    rv::AnimCacher::release();
    rv::AnimCacher::release();
    EXPECT_EQ(rv::AnimCacher::instance()->GetAnim(file)->numFrames, 2u);  // still cached
    rv::AnimCacher::release();
    rv::AnimCacher::release();  // balances the first three: the cache goes
    rv::AnimCacher::release();  // nothing left to release
    EXPECT_EQ(rv::AnimCacher::instance()->GetAnim(file)->numFrames, 4u);  // read anew
    rv::AnimCacher::release();
}

}  // namespace
