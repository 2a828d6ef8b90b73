// Whole characters as modders bring them: armatures that are moved, turned
// and scaled, models on the floor, a character in one file per clip (as
// Mixamo gives it) with more bones than the game animates, and the game's
// own character file, which must be complete.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

#include "tests/tools/rvconvert/GltfFixture.h"
#include "tests/tools/rvconvert/PoseCheck.h"
#include "tests/tools/rvconvert/ToolRun.h"

namespace {

struct Bounds {
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    void add(const float* p) {
        for (int i = 0; i < 3; ++i) low[i] = std::min(low[i], p[i]), high[i] = std::max(high[i], p[i]);
    }
};

// The bind pose's bounds and those of a keyframe's pose, as the game skins it.
void bounds(const PosedModel& posed, Bounds& bind, Bounds& pose) {
    for (const auto& [texture, vertices] : posed)
        for (const PosedVertex& v : vertices) bind.add(v.bind), pose.add(v.pos);
}

std::string describe(const Bounds& b) {
    std::string out;
    for (int i = 0; i < 3; ++i) out += std::to_string(b.low[i]) + ".." + std::to_string(b.high[i]) + " ";
    return out;
}

// A small asymmetric skeleton: a root with a chain up and an arm out along x.
SkinnedGltf armatureCharacter() {
    SkinnedGltf m;
    m.joints = {{"root", -1, 0, 0.5f, 0, 1, 2}, {"spine", 0, 0, 0.5f, 0, 1, 2}, {"arm", 1, 0.4f, 0, 0, 1, 2},
                {"hand", 2, 0.3f, 0, 0.1f, 1, 1}};
    return m;
}

struct ArmatureCase {
    const char* name;
    void (*change)(SkinnedGltf& m);
};

class RvconvertArmature : public testing::TestWithParam<ArmatureCase> {};

// Every clip's first pose of an action that holds the rest pose is the
// bind pose, whatever the armature's transform: the mesh is drawn as tall
// and facing the same way at rest and once animated.
TEST_P(RvconvertArmature, TheRestPoseOfAClipIsTheBindPose) {
    SkinnedGltf m = armatureCharacter();
    GetParam().change(m);
    ScratchDir dir;
    writeText(dir / "a.gltf", skinnedGltf(m));
    const ToolResult run = runConverter({"a.gltf", "-o", "A.rvm"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const rvformat::AnimData anim = readAnimFile(dir / "A_Idle.rva");
    Bounds bind, pose;
    bounds(poseAt(dir / "A.rvm", dir / "A_Idle.rva", static_cast<unsigned>(anim.frames.size()) - 1), bind, pose);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(pose.low[i], bind.low[i], 1e-4f) << "bind " << describe(bind) << "pose " << describe(pose);
        EXPECT_NEAR(pose.high[i], bind.high[i], 1e-4f) << "bind " << describe(bind) << "pose " << describe(pose);
    }
    EXPECT_NEAR(bind.low[1], 0.0f, 1e-5f) << "the lowest point stands on the floor";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RvconvertArmature,
    testing::Values(ArmatureCase{"Plain", [](SkinnedGltf&) {}},
                    ArmatureCase{"ArmatureScaledByHalf", [](SkinnedGltf& m) { m.armatureScale = 0.5f; }},
                    ArmatureCase{"ArmatureTurnedAboutY",
                                 [](SkinnedGltf& m) {
                                     m.armatureRotation[1] = 0.70710678f;
                                     m.armatureRotation[3] = 0.70710678f;
                                 }},
                    ArmatureCase{"ArmatureMoved",
                                 [](SkinnedGltf& m) {
                                     m.armatureTranslation[0] = 1, m.armatureTranslation[1] = 2;
                                     m.armatureTranslation[2] = 3;
                                 }},
                    ArmatureCase{"ArmatureTurnedToZUpAndScaled",
                                 [](SkinnedGltf& m) {
                                     m.armatureRotation[0] = -0.70710678f;
                                     m.armatureRotation[3] = 0.70710678f;
                                     m.armatureScale = 0.01f;
                                 }},
                    ArmatureCase{"JointsScaled",
                                 [](SkinnedGltf& m) {
                                     m.joints[1].scale = 0.8f;
                                     m.joints[3].scale = 1.5f;
                                     m.armatureScale = 2;
                                 }}),
    [](const testing::TestParamInfo<ArmatureCase>& info) { return std::string(info.param.name); });

// The four files of a Mixamo-shaped character, one clip each.
void writeMixamoFiles(const ScratchDir& dir) {
    const struct { const char* file; const char* turned; } files[] = {
        {"Idle.gltf", "Head"}, {"Walk.gltf", "LeftUpLeg"}, {"Dance.gltf", "LeftArm"}, {"Cry.gltf", "Neck"}};
    for (const auto& f : files) writeText(dir / f.file, skinnedGltf(mixamoCharacter(f.turned)));
}

const std::vector<std::string> kWholeCharacter = {
    "Idle.gltf", "--clips-from", "Walk.gltf", "--clips-from", "Dance.gltf", "--clips-from", "Cry.gltf",
    "--clip", "0=Still", "--clip", "1=Walk", "--clip", "2=Dance", "--clip", "3=Cry", "-o", "mesh/Duke.rvm"};

TEST(RvconvertMixamo, ClipsOfOtherFilesAreListedAndNumberedOn) {
    ScratchDir dir;
    writeMixamoFiles(dir);
    const ToolResult run =
        runConverter({"Idle.gltf", "--clips-from", "Walk.gltf", "--clips-from", "Dance.gltf", "--list"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_GE(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0], "Idle.gltf: 3 clips");
    EXPECT_EQ(lines[1], "  0: 'mixamo.com'  1.000 s  16 keyframes  (writes mixamo.com)");
    EXPECT_EQ(lines[2], "  1: 'mixamo.com'  1.000 s  16 keyframes  (writes mixamo.com)  from Walk.gltf");
    EXPECT_EQ(lines[3], "  2: 'mixamo.com'  1.000 s  16 keyframes  (writes mixamo.com)  from Dance.gltf");
}

// 60 bones, 56 weighted and a weighted hip: the 4 end bones and the 8 finger
// tips with the least weight are merged, and the character is whole.
TEST(RvconvertMixamo, FourFilesMakeTheWholeCharacterWithBonesMerged) {
    ScratchDir dir;
    writeMixamoFiles(dir);
    const ToolResult run = runConverter(kWholeCharacter, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(linesOf(run.err),
              std::vector<std::string>{
                  "rvconvert: warning: Idle.gltf: the skeleton has 61 bones; the 4 without weights and 8 that carry "
                  "little weight (mixamorig:RightHandPinky3, mixamorig:RightHandRing3, mixamorig:RightHandMiddle3, "
                  "mixamorig:RightHandIndex3 and 4 more) were merged into their parents"});
    // Textures go where the game reads them: images/ beside the mesh folder.
    EXPECT_TRUE(fileExists(dir / "images/Duke_colour_ffffff.png"));
    EXPECT_FALSE(fileExists(dir / "mesh/images"));
    for (const char* clip : {"Still", "Walk", "Dance", "Cry"})
        EXPECT_EQ(readAnimFile(dir / ("mesh/Duke_" + std::string(clip) + ".rva")).numBones, 49u) << clip;
    // Each clip is its own file's: they differ in the middle and all begin at rest.
    const PosedModel still = poseAt(dir / "mesh/Duke.rvm", dir / "mesh/Duke_Still.rva", 8);
    const PosedModel walk = poseAt(dir / "mesh/Duke.rvm", dir / "mesh/Duke_Walk.rva", 8);
    EXPECT_NE(comparePoses(still, walk, 1e-3f), "");
    EXPECT_EQ(comparePoses(poseAt(dir / "mesh/Duke.rvm", dir / "mesh/Duke_Still.rva", 15),
                           poseAt(dir / "mesh/Duke.rvm", dir / "mesh/Duke_Cry.rva", 15), 1e-4f),
              "");
    // What rvconvert writes without a word, rvinfo passes as the game's character.
    const ToolResult info = runProgram(RVINFO_PATH, {"--character", "mesh/Duke.rvm"}, dir.path());
    EXPECT_EQ(info.exitCode, 0) << info.out << info.err;
}

TEST(RvconvertMixamo, KeptBonesAreNotMergedAndOthersGoInstead) {
    ScratchDir dir;
    writeMixamoFiles(dir);
    std::vector<std::string> args = kWholeCharacter;
    args.insert(args.end(), {"--keep-bones", "mixamorig:RightHandPinky3,mixamorig:RightHandRing3"});
    const ToolResult run = runConverter(args, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(linesOf(run.err),
              std::vector<std::string>{
                  "rvconvert: warning: Idle.gltf: the skeleton has 61 bones; the 4 without weights and 8 that carry "
                  "little weight (mixamorig:RightHandMiddle3, mixamorig:RightHandIndex3, mixamorig:RightHandThumb3, "
                  "mixamorig:LeftHandPinky3 and 4 more) were merged into their parents"});

    const ToolResult unknown = runConverter({"Idle.gltf", "--keep-bones", "Tail", "-o", "X.rvm"}, dir.path());
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(linesOf(unknown.err), std::vector<std::string>{
                                        "rvconvert: Idle.gltf: --keep-bones names 'Tail', which is not a bone of the "
                                        "model"});
}

TEST(RvconvertMixamo, AFileWhoseSkeletonDiffersIsNamedWithTheMissingBone) {
    ScratchDir dir;
    writeMixamoFiles(dir);
    SkinnedGltf walk = mixamoCharacter("LeftUpLeg");
    for (GltfJoint& joint : walk.joints)
        if (joint.name == "mixamorig:LeftArmTwist") joint.name = "mixamorig:LeftArmRoll";
    writeText(dir / "Walk.gltf", skinnedGltf(walk));
    const ToolResult run = runConverter(kWholeCharacter, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(linesOf(run.err), std::vector<std::string>{
                                    "rvconvert: Idle.gltf: Walk.gltf: its skeleton does not match the model's: bone "
                                    "mixamorig:LeftArmTwist is missing"});
    EXPECT_FALSE(fileExists(dir / "mesh/Duke.rvm"));
}

// A skinned FBX file as Blender exports it (from Debian's assimp-testmodels):
// the whole character, standing on the floor at the game's height, that
// rvinfo passes.
TEST(RvconvertFbx, ABlenderFbxBecomesTheGamesCharacter) {
    const std::string model = "/usr/share/assimp/models/FBX/huesitos.fbx";
    ASSERT_TRUE(fileExists(model)) << model << " is missing: install assimp-testmodels (scripts/setup.sh does)";
    ScratchDir dir;
    writeText(dir / "huesitos.fbx", readText(model));
    const ToolResult run = runConverter({"huesitos.fbx", "-o", "mesh/Duke.rvm", "--height", "1.235", "--clip", "0=Still",
                                         "--clip", "0=Walk", "--clip", "0=Dance", "--clip", "0=Cry"},
                                        dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Bounds bind, pose;
    bounds(poseAt(dir / "mesh/Duke.rvm", dir / "mesh/Duke_Walk.rva", 1), bind, pose);
    EXPECT_NEAR(bind.low[1], 0.0f, 1e-5f);
    EXPECT_NEAR(bind.high[1], 1.235f, 1e-4f);
    const ToolResult info = runProgram(RVINFO_PATH, {"--character", "mesh/Duke.rvm"}, dir.path());
    EXPECT_EQ(info.exitCode, 0) << info.out << info.err;
    EXPECT_EQ(info.out.find("warning"), std::string::npos) << info.out;
}

// The game's character, mesh/Duke.rvm: the game animates it with its four clips.
TEST(RvconvertGamesCharacter, AModelWithoutSkinIsRefusedAndOtherClipNamesAreNamed) {
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "mesh").c_str(), 0755), 0);
    writeText(dir / "still.gltf", gltfText(GltfModel{}));
    const ToolResult still = runConverter({"still.gltf", "-o", "mesh/Duke.rvm"}, dir.path());
    EXPECT_EQ(still.exitCode, 1);
    EXPECT_EQ(linesOf(still.err),
              std::vector<std::string>{"rvconvert: still.gltf: mesh/Duke.rvm is the game's character, which the game "
                                       "animates, but the model has no skin; nothing written"});
    EXPECT_FALSE(fileExists(dir / "mesh/Duke.rvm"));

    GltfModel skinned;
    skinned.bones = 2;
    writeText(dir / "idle.gltf", gltfText(skinned));
    const ToolResult idle = runConverter({"idle.gltf", "-o", "mesh/Duke.rvm", "--clip", "Idle=Still",
                                          "--clip", "Idle=Walk", "--clip", "Idle=Jump"}, dir.path());
    EXPECT_EQ(idle.exitCode, 0) << idle.err;
    EXPECT_EQ(linesOf(idle.err),
              (std::vector<std::string>{
                  "rvconvert: warning: idle.gltf: clip 'Idle' is written as Duke_Jump.rva, which the game does not "
                  "load; it loads Duke_Still.rva, Duke_Walk.rva, Duke_Dance.rva and Duke_Cry.rva",
                  "rvconvert: warning: idle.gltf: the game's character needs all four clips, and Duke_Dance.rva, "
                  "Duke_Cry.rva are not written: the game plays its own character instead (--clip names them)"}));
}

}  // namespace
