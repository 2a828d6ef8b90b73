// rvinfo as a user runs it: exit codes, the skeleton check across files,
// and messages that name the file.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/tools/common/Command.h"
#include "tools/rvinfo/MeshChecker.h"
#include "tools/rvformat/RvFormat.h"
#include "tests/support/ScratchDir.h"

namespace {

// Gives each test a folder of its own with mesh.rvm, 4bones.rva, 3bones.rva and open.rva, which
// the test combines on the command line. open.rva carries a fault of its own, while 3bones.rva is
// the one that clashes with the mesh.
class RvinfoCli : public testing::Test {
protected:
    void SetUp() override {
        rvformat::MeshData m;
        // Slot 1 names bone 3, so the mesh fits a skeleton of four bones or more and fails with
        // three.
        m.influences = {0, 3};
        rvformat::MeshSurface s;
        s.texture = "t.png";
        for (float x : {0.0f, 1.0f, 0.0f}) {
            rvformat::MeshVertex v;
            v.x = x;
            // size() is read before the push, so only the third vertex gets y = 1: the corners are
            // (0, 0), (1, 0) and (0, 1), a triangle with an area.
            v.y = s.vertices.size() == 2 ? 1.0f : 0.0f;
            v.c = 1;
            v.weights = {0.5f, 0.5f};
            s.vertices.push_back(v);
        }
        s.faces = {{{0, 1, 2}}};
        m.surfaces = {s};
        ASSERT_TRUE(rvformat::writeFile(path("mesh.rvm"), rvformat::encodeMesh(m)));
        rvformat::AnimData a;
        // The order matters: a leaves the loop with numBones = 3 and two keyframes, and open.rva
        // below is built on that.
        for (std::uint32_t bones : {4u, 3u}) {
            a.numBones = bones;
            a.frames = {{}, {}};
            ASSERT_TRUE(rvformat::writeFile(path(std::to_string(bones) + "bones.rva"), rvformat::encodeAnim(a)));
        }
        // Bone 1 gets a 1 at element 13, where the identity has 0. That is the difference of 1 at
        // bone 1 which the test of open.rva expects in its message.
        a.frames[1] = {rvformat::identity(), [] {
                           auto m = rvformat::identity();
                           m[13] = 1;
                           return m;
                       }()};
        ASSERT_TRUE(rvformat::writeFile(path("open.rva"), rvformat::encodeAnim(a)));
    }

    std::string path(const std::string& name) const { return _dir + "/" + name; }
    CommandResult rvinfo(std::vector<std::string> args) const { return runCommand(RVINFO_PATH, args); }

    // Must stay above _dir: members are initialised in declaration order, and _dir takes its value
    // from _scratch.
    ScratchDir _scratch;
    const std::string _dir = _scratch.path();
};

}  // namespace

TEST_F(RvinfoCli, CleanFilesExitZero) {
    const CommandResult r = rvinfo({path("mesh.rvm"), path("4bones.rva")});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(path("mesh.rvm") + ": no problems"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("triangles: 1"), std::string::npos) << r.out;
}

TEST_F(RvinfoCli, MeshIsCheckedAgainstTheAnimationsSkeleton) {
    // Bone 3 exists in a 4-bone skeleton, not in a 3-bone one.
    const CommandResult r = rvinfo({path("mesh.rvm"), path("3bones.rva")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find(path("mesh.rvm") + ": problem: bone beyond the skeleton: influence slot 1 names bone 3 of a 3-bone skeleton"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(rvinfo({"--skeleton", path("4bones.rva"), path("mesh.rvm")}).exitCode, 0);
    EXPECT_EQ(rvinfo({"--skeleton", path("3bones.rva"), path("mesh.rvm")}).exitCode, 1);
}

TEST_F(RvinfoCli, ProblemsExitOneAndQuietPrintsOnlyThem) {
    const CommandResult r = rvinfo({"--quiet", path("open.rva"), path("4bones.rva")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, path("open.rva") + ": problem: loop does not close: keyframe 1 differs from keyframe 0 by 1 (bone 1)\n" +
                         path("open.rva") + ": 1 problem(s)\n");
}

TEST_F(RvinfoCli, BadUseExitsTwoWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Exit code 2 means the run could not be carried out as asked, against 1 for problems found in
    // the files. A missing file belongs here when it is named plainly, but counts as a problem
    // with exit code 1 when it is a part of a --character (ClipMissing and MeshMissing below).
    const Case cases[] = {
        {{}, "rvinfo: no files given"},
        {{"--frobnicate", "x.rvm"}, "rvinfo: unknown option '--frobnicate'"},
        {{path("missing.rvm")}, ": cannot be read: No such file or directory"},
        {{"--skeleton"}, "rvinfo: option '--skeleton' needs a value"},
        {{"--skeleton", path("mesh.rvm"), path("mesh.rvm")}, ": no skeleton in it"},
        {{"--character", "--skeleton", path("4bones.rva"), path("mesh.rvm")}, "exclude each other"},
        {{"--character", path("4bones.rva")}, "is not a mesh (.rvm)"},
    };
    for (const Case& c : cases) {
        const CommandResult r = rvinfo(c.args);
        EXPECT_EQ(r.exitCode, 2) << testing::PrintToString(c.args);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    const CommandResult help = rvinfo({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: rvinfo", 0), 0u);
}

TEST_F(RvinfoCli, WarningsShowEvenWhenQuietAndLeaveTheExitCode) {
    rvformat::MeshData m;
    rvformat::MeshSurface s;
    // Pairs of points in two rows: i = 7 gives x = 3 (whole-number division) and y = 1. With 20000
    // of them the mesh is over the limit of 10 * 1633 = 16330.
    for (std::size_t i = 0; i < 20000; ++i) {
        rvformat::MeshVertex v;
        v.x = static_cast<float>(i / 2), v.y = static_cast<float>(i % 2), v.c = 1;
        s.vertices.push_back(v);
    }
    // One triangle per step of two; the last has i = 19996 and uses vertices 19996, 19998 and
    // 19997, so no index reaches 20000.
    for (std::uint32_t i = 0; i + 2 < 20000; i += 2) s.faces.push_back({{i, i + 2, i + 1}});
    m.surfaces = {s};
    ASSERT_TRUE(rvformat::writeFile(path("big.rvm"), rvformat::encodeMesh(m)));
    const CommandResult r = rvinfo({"-q", path("big.rvm")});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, path("big.rvm") + ": warning: 20000 vertices, more than 10 times the 1633 of the game's own "
                                       "character: the game may not draw it smoothly\n");
}

// A whole character: Hero.rvm with influences on bones 0 and 3, and its four
// clips of 4 bones; each case spoils one part.
struct CharacterCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // Runs after the complete character is written. Being a plain function pointer, it takes only
    // lambdas without captures.
    void (*spoil)(const std::string& dir);
    int exitCode;
    std::vector<std::string> lines;  // expected among the --quiet output, each with the folder in front
};

class RvinfoCharacter : public testing::TestWithParam<CharacterCase> {};

// Every keyframe holds the identity for each bone, so the first and the last are equal and the
// loop closes.
rvformat::AnimData clipOf(std::uint32_t bones, std::size_t frames = 3) {
    rvformat::AnimData a;
    a.numBones = bones;
    a.frames.assign(frames, std::vector<rvformat::Matrix16>(bones, rvformat::identity()));
    return a;
}

rvformat::MeshData characterMesh(std::vector<std::uint32_t> influences) {
    rvformat::MeshData m;
    m.influences = influences;
    rvformat::MeshSurface s;
    s.texture = "hero.png";
    for (float x : {0.0f, 1.0f, 0.0f}) {
        rvformat::MeshVertex v;
        v.x = x, v.y = s.vertices.size() == 2 ? 1.0f : 0.0f, v.c = 1;
        v.weights.assign(influences.size(), 0.0f);
        // All the weight goes to the last influence, so the bone that a case varies (3 or 49) is
        // really used by the vertices. The list must not be empty, as back() needs an element.
        v.weights.back() = 1.0f;
        s.vertices.push_back(v);
    }
    s.faces = {{{0, 1, 2}}};
    m.surfaces = {s};
    return m;
}

// ASSERT_TRUE needs a function returning void and leaves only this one: after a failed write the
// calling test still goes on, already marked as failed.
void writeCharacter(const std::string& dir, const std::string& name) {
    ASSERT_TRUE(rvformat::writeFile(dir + "/" + name + ".rvm", rvformat::encodeMesh(characterMesh({0, 3}))));
    for (const char* clip : {"Still", "Walk", "Dance", "Cry"})
        ASSERT_TRUE(rvformat::writeFile(dir + "/" + name + "_" + clip + ".rva", rvformat::encodeAnim(clipOf(4))));
}

TEST_P(RvinfoCharacter, IsReadyOnlyWhenEveryPartIsThereSoundAndHasTheMeshsBones) {
    ScratchDir scratch;
    const std::string& dir = scratch.path();
    writeCharacter(dir, "Duke");
    GetParam().spoil(dir);
    const CommandResult r = runCommand(RVINFO_PATH, {"--quiet", "--character", dir + "/Duke.rvm"});
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.out << r.err;
    // Even files that cannot be read are reported as problems on stdout here; stderr has to stay
    // empty in every case.
    EXPECT_EQ(r.err, "");
    for (const std::string& line : GetParam().lines)
        EXPECT_NE(r.out.find(dir + "/" + line + "\n"), std::string::npos) << line << "\nin:\n" << r.out;
    // The loop above finds expected lines but not surplus ones; a ready character under --quiet
    // must print nothing.
    if (GetParam().exitCode == 0) {
        EXPECT_EQ(r.out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RvinfoCharacter,
    testing::Values(
        CharacterCase{"Complete", [](const std::string&) {}, 0, {}},
        CharacterCase{"ClipMissing", [](const std::string& d) { std::remove((d + "/Duke_Cry.rva").c_str()); }, 1,
                      {"Duke_Cry.rva: problem: cannot be read: No such file or directory; "
                       "the game cannot load the character without it",
                       "Duke.rvm: character: 1 problem(s) in its files"}},
        CharacterCase{"MeshMissing", [](const std::string& d) { std::remove((d + "/Duke.rvm").c_str()); }, 1,
                      {"Duke.rvm: problem: cannot be read: No such file or directory; "
                       "the game cannot load the character without it"}},
        CharacterCase{"ClipCutShort",
                      [](const std::string& d) {
                          // Keeps the first 100 bytes of a valid clip. The encoded clip must be at
                          // least that long, or begin() + 100 would lie past its end.
                          const std::vector<std::uint8_t> bytes = rvformat::encodeAnim(clipOf(4));
                          rvformat::writeFile(d + "/Duke_Walk.rva", {bytes.begin(), bytes.begin() + 100});
                      },
                      1, {"Duke_Walk.rva: 2 problem(s)"}},
        CharacterCase{"ClipWithoutABoneTheMeshUses",
                      [](const std::string& d) {
                          // Bones 0 to 2 only. One short clip out of four is enough, and the
                          // problem is reported against the mesh, not the clip.
                          rvformat::writeFile(d + "/Duke_Dance.rva", rvformat::encodeAnim(clipOf(3)));
                      },
                      1,
                      {"Duke.rvm: problem: bone beyond the skeleton: influence slot 1 names bone 3 of a "
                       "3-bone skeleton"}},
        CharacterCase{"BoneBeyondTheGamesSlots",
                      [](const std::string& d) {
                          // The clips below get 50 bones (0 to 49), so bone 49 is inside the
                          // skeleton and what it breaks is the limit of the game's slots, 48.
                          rvformat::writeFile(d + "/Duke.rvm", rvformat::encodeMesh(characterMesh({0, 49})));
                          for (const char* clip : {"Still", "Walk", "Dance", "Cry"})
                              rvformat::writeFile(d + "/Duke_" + std::string(clip) + ".rva",
                                                  rvformat::encodeAnim(clipOf(50)));
                      },
                      1,
                      {"Duke.rvm: problem: bone beyond the game's slots: influence slot 1 names bone 49; "
                       "the game switches only bones 0 to 48 from clip to clip"}}),
    [](const testing::TestParamInfo<CharacterCase>& info) { return std::string(info.param.name); });

TEST_F(RvinfoCli, ACharacterSaysWhatItIsCheckedFor) {
    writeCharacter(_dir, "Hero");
    const CommandResult r = rvinfo({"--character", path("Hero.rvm")});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const char* clip : {"Still", "Walk", "Dance", "Cry"})
        EXPECT_NE(r.out.find(path("Hero_") + clip + ".rva: no problems\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(path("Hero.rvm") + ": character: note: the game's player is mesh/Duke.rvm"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(path("Hero.rvm") + ": character: the mesh and its 4 clips are ready for the game\n"),
              std::string::npos)
        << r.out;
}

// The game's own character passes, and is the one the size warning counts in.
TEST(RvinfoGameCharacter, PassesTheCharacterCheck) {
    const std::string mesh = std::string(VELMORAK_ASSET_DIR) + "/mesh/Duke.rvm";
    const CommandResult r = runCommand(RVINFO_PATH, {"--character", mesh});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The line breaks and the indent make the whole line match: a count of 16330 would not pass
    // for 1633. This fails when the shipped mesh and the constant drift apart.
    EXPECT_NE(r.out.find("\n  vertices: " + std::to_string(MeshChecker::kGameCharacterVertices) + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(mesh + ": character: the mesh and its 4 clips are ready for the game\n"), std::string::npos);
}
