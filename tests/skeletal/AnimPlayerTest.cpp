/*
 * Checks how a player moves through an animation's keyframes. An unsigned argument to Update steps
 * whole keyframes, while a float sets the fraction between the keyframe being left and the one
 * headed for. The position wraps at one less than the keyframe count, so the last keyframe is only
 * ever headed for. Velocities are read for the current keyframe alone or blended by the fraction,
 * and animations too short to step, or null, give position 0 and zero velocity.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "skeletal/AnimPlayer.h"
#include "tests/skeletal/SkeletalFiles.h"

namespace {

// An animation of `count` keyframes whose root moves along x by the given
// steps; keyframe i's velocity is then step i (the last copies step 0).
std::unique_ptr<rv::Anim> rootWalk(const ScratchDir& dir, const std::vector<float>& xs) {
    // One bone per keyframe, so that bone is the root. The static counter gives each call its own
    // file name, even within one directory.
    rvformat::AnimData data;
    data.numBones = 1;
    for (float x : xs) data.frames.push_back({translation(x, 0, 0)});
    static int n = 0;
    return std::make_unique<rv::Anim>(dir.write("walk" + std::to_string(n++) + ".rva", rvformat::encodeAnim(data)));
}

// The root stands at x = 0, 1, 2 and so on, so with two or more keyframes each velocity is 1.
std::unique_ptr<rv::Anim> keyframes(const ScratchDir& dir, unsigned int count) {
    std::vector<float> xs;
    for (unsigned int i = 0; i < count; ++i) xs.push_back(static_cast<float>(i));
    return rootWalk(dir, xs);
}

TEST(AnimPlayer, StepsWholeKeyframesModuloOneLessThanTheCount) {
    struct Case {
        unsigned int start;
        unsigned int passed;
        unsigned int previous;
        bool finished;
    };
    // Five keyframes wrap at 4, and finished means that start plus passed reached 4. In the last
    // case the true sum is 4294967298, which is 2 modulo 4. A 32-bit sum would wrap to 2 and give
    // the same keyframe, so only the finished flag tells the two apart.
    const Case cases[] = {
        {3, 1, 0, true},   // closes the loop on keyframe 4
        {2, 5, 3, true},   // 7 >= 4: 7 mod 4
        {1, 2, 3, false},
        {0, 3, 3, false},
        {0, 4, 0, true},
        {2, 0, 2, false},  // no step at all
        {3, UINT_MAX, static_cast<unsigned int>((3ull + UINT_MAX) % 4), true},  // no wrap-around
    };
    ScratchDir dir;
    auto anim = keyframes(dir, 5);
    for (const Case& c : cases) {
        rv::AnimPlayer player(anim.get(), c.start);
        EXPECT_EQ(player.previousFrame, c.start);
        EXPECT_TRUE(player.getAnimFinished());  // as constructed
        player.Update(c.passed);
        EXPECT_EQ(player.previousFrame, c.previous) << c.start << " + " << c.passed;
        EXPECT_EQ(player.getAnimFinished(), c.finished) << c.start << " + " << c.passed;
    }
}

TEST(AnimPlayer, CyclesThroughEveryKeyframeButTheLast) {
    ScratchDir dir;
    auto anim = keyframes(dir, 5);
    rv::AnimPlayer player(anim.get(), 0);
    std::vector<unsigned int> seen;
    for (int i = 0; i < 9; ++i) {
        player.Update(1u);
        seen.push_back(player.previousFrame);
    }
    EXPECT_EQ(seen, (std::vector<unsigned int>{1, 2, 3, 0, 1, 2, 3, 0, 1}));
}

TEST(AnimPlayer, VelocitiesArePerSecondAndBlendedByTheFraction) {
    ScratchDir dir;
    auto anim = rootWalk(dir, {0, 1, 4, 5});  // velocities 1, 3, 1, 1
    rv::AnimPlayer player(anim.get(), 0);
    Vertex v;
    // Halfway between velocities 1 and 3 is 2, and times 15 that is 30. The keyframe velocity
    // ignores the fraction and stays 1 times 15.
    player.Update(0.5f);
    player.GetVelocity(&v);
    EXPECT_EQ(v.x, 30.0f);
    player.GetKeyframeVelocity(&v);
    EXPECT_EQ(v.x, 15.0f);
    // The fraction is set, not accumulated.
    player.Update(0.25f);
    player.Update(0.75f);
    player.GetVelocity(&v);
    // This comes to 2.5 times 15, or 37.5. Fractions added up would have reached 1 and given 45.
    EXPECT_EQ(v.x, (1.0f * 0.25f + 3.0f * 0.75f) * 15.0f);
    EXPECT_EQ(v.y, 0.0f);
    player.Update(1u);
    player.GetKeyframeVelocity(&v);
    EXPECT_EQ(v.x, 45.0f);
}

TEST(AnimPlayer, AnAnimationTooShortToStepHoldsItsOnlyPose) {
    ScratchDir dir;
    auto single = keyframes(dir, 1);
    auto empty = std::make_unique<rv::Anim>(dir.write("empty.rva", {0xFE, 0x00, 0, 0, 0, 0}));
    // One keyframe would make the wrap a division by zero, and with none or a null animation there
    // is nothing to index. The start of 3 must therefore become 0 in all three cases.
    for (rv::Anim* anim : {single.get(), empty.get(), static_cast<rv::Anim*>(nullptr)}) {
        rv::AnimPlayer player(anim, 3);
        EXPECT_EQ(player.previousFrame, 0u);
        EXPECT_EQ(player.TargetFrame(), 0u);
        player.Update(7u);
        player.Update(0.5f);
        EXPECT_EQ(player.previousFrame, 0u);
        // Filled with 9s so that the zeros must have been written by the call.
        Vertex v(9, 9, 9);
        player.GetVelocity(&v);
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
        v.set(9, 9, 9);
        player.GetKeyframeVelocity(&v);
        EXPECT_EQ(v.y, 0.0f);
    }
}

TEST(AnimPlayer, AStartPastTheLoopIsWrappedLikeAStep) {
    ScratchDir dir;
    auto anim = keyframes(dir, 5);
    struct Case {
        unsigned int start, previous;
    } const cases[] = {{3, 3}, {4, 0}, {7, 3}, {UINT_MAX, UINT_MAX % 4}};
    for (const Case& c : cases) {
        rv::AnimPlayer player(anim.get(), c.start);
        EXPECT_EQ(player.previousFrame, c.previous) << c.start;
        // A wrapped start is at most 3, so the keyframe after it is still a valid index among the
        // five.
        EXPECT_LT(player.TargetFrame(), 5u);
    }
}

// With three keyframes the position alternates between 0 and 1, so the target goes 1, 2, 1 and the
// last keyframe is reached only as a target.
TEST(AnimPlayer, HeadsForTheKeyframeAfterTheOneItLeaves) {
    ScratchDir dir;
    auto anim = keyframes(dir, 3);
    rv::AnimPlayer player(anim.get(), 0);
    EXPECT_EQ(player.TargetFrame(), 1u);
    player.Update(1u);
    EXPECT_EQ(player.TargetFrame(), 2u);
    player.Update(1u);
    EXPECT_EQ(player.TargetFrame(), 1u);
}

}  // namespace
