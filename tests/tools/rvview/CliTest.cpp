// rvview's command line: help, and clear refusals before any window opens.

#include <gtest/gtest.h>

#include <string>

#include "tests/tools/common/Command.h"

TEST(RvviewCli, HelpAndRefusals) {
    const CommandResult help = runCommand(RVVIEW_PATH, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: rvview", 0), 0u);
    // A real mesh, so that in the cases below the option is the one thing to refuse, and not the
    // file.
    const std::string mesh = std::string(VELMORAK_ASSET_DIR) + "/mesh/SpaceShip.rvm";
    struct Case {
        std::vector<std::string> args;
        // 2 for a command line that cannot be used, 1 for a file that is not there.
        int code;
        std::string says;
    };
    // Options are tried both as two words and joined by =. For --size, 8x8 lies below the lower
    // bound of 16, and the height in 320x5000 above the upper bound of 4096 though its width is
    // fine.
    const Case cases[] = {
        {{}, 2, "rvview: no mesh file given"},
        {{"--wobble", mesh}, 2, "rvview: unknown option '--wobble'"},
        {{mesh, "--size", "big"}, 2, "rvview: option '--size' needs WIDTHxHEIGHT (16 to 4096 each), not 'big'"},
        {{mesh, "--size=8x8"}, 2, "option '--size' needs WIDTHxHEIGHT"},
        {{mesh, "--size", "320x5000"}, 2, "option '--size' needs WIDTHxHEIGHT"},
        {{mesh, "--frame", "-1"}, 2, "option '--frame' needs a number from 0, not '-1'"},
        {{mesh, "--scale=0"}, 2, "option '--scale' needs a positive number"},
        {{mesh, "--heading", "east"}, 2, "option '--heading' needs degrees, not 'east'"},
        {{mesh, "--snapshot"}, 2, "option '--snapshot' needs a value"},
        {{mesh, "--snapshot="}, 2, "option '--snapshot' needs a file name"},
        {{mesh, "--game-view=yes"}, 2, "option '--game-view' takes no value"},
        {{mesh, "--anim", "1"}, 2, "option '--anim' asks for animation 1, but only 0 animation(s) are given"},
        {{"/no/such/mesh.rvm"}, 1, "rvview: /no/such/mesh.rvm: no such file"},
    };
    for (const Case& c : cases) {
        const CommandResult r = runCommand(RVVIEW_PATH, c.args);
        EXPECT_EQ(r.exitCode, c.code) << testing::PrintToString(c.args);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Only mistakes in the command line must bring the pointer to --help; the missing mesh,
        // with exit code 1, is not tested for it.
        if (c.code == 2) {
            EXPECT_NE(r.err.find("\nTry 'rvview --help' for more information.\n"), std::string::npos) << r.err;
        }
    }
}
