// The generator as the build runs it: the same bytes on every run, and
// clear refusals when it is given too little or a font it cannot read.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/tools/common/Command.h"
#include "tests/support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

class Generator : public testing::Test {
protected:
    ScratchDir _scratch;
    const std::string _dir = _scratch.path();
};

// Every file under root, as paths relative to it.
std::vector<std::string> filesUnder(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST_F(Generator, WritesTheSameBytesAsTheBuildDid) {
    const CommandResult r = runCommand(ASSETGEN_PATH, {"--out", _dir + "/assets", "--icons", _dir + "/icons", "--font",
                                                       VELMORAK_FONT_FILE, "--font-licence", VELMORAK_FONT_LICENCE});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");  // quiet unless asked
    // Other files may sit in the build's asset folder (the game may be run
    // there); each one the generator makes must be there, the same.
    const auto made = filesUnder(_dir + "/assets");
    EXPECT_EQ(made.size(), 15u);
    for (const std::string& f : made)
        EXPECT_TRUE(readBytes(_dir + "/assets/" + f) == readBytes(std::string(VELMORAK_ASSET_DIR) + "/" + f)) << f;
    const auto icons = filesUnder(_dir + "/icons");
    EXPECT_EQ(icons.size(), 6u);
    for (const std::string& f : icons)
        EXPECT_TRUE(readBytes(_dir + "/icons/" + f) == readBytes(std::string(VELMORAK_ICON_DIR) + "/" + f)) << f;
}

TEST_F(Generator, RefusesWhatItCannotUse) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    const std::string out = _dir + "/out", icons = _dir + "/icons";
    const Case cases[] = {
        {{}, 2, "--out, --icons, --font and --font-licence are all needed"},
        {{"--out"}, 2, "--out needs a value"},
        {{"--colour", "red"}, 2, "unknown option --colour"},
        {{"--out", out, "--icons", icons, "--font", _dir + "/nofont.ttf", "--font-licence", VELMORAK_FONT_LICENCE}, 1,
         _dir + "/nofont.ttf: not a font FreeType can read"},
        {{"--out", "/proc/no-such-place", "--icons", icons, "--font", VELMORAK_FONT_FILE, "--font-licence",
          VELMORAK_FONT_LICENCE},
         1, "/proc/no-such-place/mesh: cannot be created"},
    };
    for (const Case& c : cases) {
        const CommandResult r = runCommand(ASSETGEN_PATH, c.args);
        EXPECT_EQ(r.exitCode, c.code) << testing::PrintToString(c.args);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST(GeneratedFiles, RvinfoFindsNoProblemInThem) {
    const std::string mesh = std::string(VELMORAK_ASSET_DIR) + "/mesh/";
    std::vector<std::string> args{"--quiet"};
    for (const char* f : {"Duke.rvm", "Duke_Still.rva", "Duke_Walk.rva", "Duke_Dance.rva", "Duke_Cry.rva", "SpaceShip.rvm",
                          "IceCreamWorld.rvm"})
        args.push_back(mesh + f);
    const CommandResult r = runCommand(RVINFO_PATH, args);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
}
