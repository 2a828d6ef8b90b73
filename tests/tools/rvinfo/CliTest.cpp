// rvinfo as a user runs it: exit codes, the skeleton check across files,
// and messages that name the file.

#include <gtest/gtest.h>

#include <string>

#include "Command.h"
#include "RvFormat.h"
#include "ScratchDir.h"

namespace {

class RvinfoCli : public testing::Test {
protected:
    void SetUp() override {
        rvformat::MeshData m;
        m.influences = {0, 3};
        rvformat::MeshSurface s;
        s.texture = "t.png";
        for (float x : {0.0f, 1.0f, 0.0f}) {
            rvformat::MeshVertex v;
            v.x = x;
            v.y = s.vertices.size() == 2 ? 1.0f : 0.0f;
            v.c = 1;
            v.weights = {0.5f, 0.5f};
            s.vertices.push_back(v);
        }
        s.faces = {{{0, 1, 2}}};
        m.surfaces = {s};
        ASSERT_TRUE(rvformat::writeFile(path("mesh.rvm"), rvformat::encodeMesh(m)));
        rvformat::AnimData a;
        for (std::uint32_t bones : {4u, 3u}) {
            a.numBones = bones;
            a.frames = {{}, {}};
            ASSERT_TRUE(rvformat::writeFile(path(std::to_string(bones) + "bones.rva"), rvformat::encodeAnim(a)));
        }
        a.frames[1] = {rvformat::identity(), [] {
                           auto m = rvformat::identity();
                           m[13] = 1;
                           return m;
                       }()};
        ASSERT_TRUE(rvformat::writeFile(path("open.rva"), rvformat::encodeAnim(a)));
    }

    std::string path(const std::string& name) const { return _dir + "/" + name; }
    CommandResult rvinfo(std::vector<std::string> args) const { return runCommand(RVINFO_PATH, args); }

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
    const Case cases[] = {
        {{}, "rvinfo: no files given"},
        {{"--frobnicate", "x.rvm"}, "rvinfo: unknown option --frobnicate"},
        {{path("missing.rvm")}, ": cannot be read"},
        {{"--skeleton"}, "rvinfo: --skeleton needs a file"},
        {{"--skeleton", path("mesh.rvm"), path("mesh.rvm")}, ": no skeleton in it"},
    };
    for (const Case& c : cases) {
        const CommandResult r = rvinfo(c.args);
        EXPECT_EQ(r.exitCode, 2) << testing::PrintToString(c.args);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    const CommandResult help = rvinfo({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: rvinfo", 0), 0u);
}
