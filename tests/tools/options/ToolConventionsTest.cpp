// The three model tools, run as a user runs them, keep the same command-line
// conventions: --help and --version on standard output, "--opt=value" as
// well as "--opt value", and usage errors of one line and a pointer to
// --help, with exit status 2.

#include <gtest/gtest.h>

#include <string>

#include "tests/tools/common/Command.h"

namespace {

struct Tool {
    const char* name;
    const char* path;
    std::vector<std::string> withEquals;  // options given as --opt=value, which must be taken
    int exitCode;                         // what then fails for want of the file /no/such/...
};

class ToolConventions : public testing::TestWithParam<Tool> {};

TEST_P(ToolConventions, HelpAndVersionGoToStandardOutput) {
    const std::string name = GetParam().name;
    for (const char* help : {"--help", "-h", "--hel"}) {
        const CommandResult r = runCommand(GetParam().path, {help});
        EXPECT_EQ(r.exitCode, 0) << help;
        EXPECT_EQ(r.out.rfind("Usage: " + name + " [OPTION]...", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("\n  -V, --version "), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
    for (const char* version : {"--version", "-V"}) {
        const CommandResult r = runCommand(GetParam().path, {version});
        EXPECT_EQ(r.exitCode, 0) << version;
        EXPECT_EQ(r.out, name + " " VELMORAK_VERSION "\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST_P(ToolConventions, UsageErrorsAreOneLineAndAPointerToHelp) {
    const std::string name = GetParam().name;
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--frobnicate", "x"}, "unknown option '--frobnicate'"},
        {{"-Z", "x"}, "unknown option '-Z'"},
        {{"--help=me"}, "option '--help' takes no value"},
        {{"--version=2"}, "option '--version' takes no value"},
    };
    for (const auto& c : cases) {
        const CommandResult r = runCommand(GetParam().path, c.args);
        EXPECT_EQ(r.exitCode, 2) << testing::PrintToString(c.args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, name + ": " + c.error + "\nTry '" + name + " --help' for more information.\n");
    }
}

TEST_P(ToolConventions, ValuesMayFollowAnEqualsSign) {
    // The options are taken; what follows fails for want of the file.
    const CommandResult r = runCommand(GetParam().path, GetParam().withEquals);
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
    EXPECT_EQ(r.err.find("option"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("/no/such/"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolConventions,
    testing::Values(
        Tool{"rvconvert", RVCONVERT_PATH, {"--output=/tmp/out.rvm", "--height=1.235", "/no/such/model.glb"}, 1},
        // Any file will do as the mesh; the skeleton is read after it.
        Tool{"rvinfo", RVINFO_PATH, {"--skeleton=/no/such/Walk.rva", RVINFO_PATH}, 2},
        Tool{"rvview", RVVIEW_PATH, {"--size=320x240", "--frame=2", "/no/such/mesh.rvm"}, 1}),
    [](const testing::TestParamInfo<Tool>& info) { return std::string(info.param.name); });

}  // namespace
