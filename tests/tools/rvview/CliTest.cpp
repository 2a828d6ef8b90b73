// rvview's command line: help, and clear refusals before any window opens.

#include <gtest/gtest.h>

#include <string>

#include "Command.h"

TEST(RvviewCli, HelpAndRefusals) {
    const CommandResult help = runCommand(RVVIEW_PATH, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: rvview", 0), 0u);
    const std::string mesh = std::string(VELMORAK_ASSET_DIR) + "/mesh/SpaceShip.rvm";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    const Case cases[] = {
        {{}, 2, "rvview: no mesh file given"},
        {{"--wobble", mesh}, 2, "rvview: unknown option --wobble"},
        {{mesh, "--size", "big"}, 2, "--size wants WIDTHxHEIGHT"},
        {{mesh, "--size", "8x8"}, 2, "--size wants WIDTHxHEIGHT"},
        {{mesh, "--frame", "-1"}, 2, "--frame wants a number from 0"},
        {{mesh, "--scale", "0"}, 2, "--scale wants a positive number"},
        {{mesh, "--snapshot"}, 2, "--snapshot needs a value"},
        {{mesh, "--anim", "1"}, 2, "--anim 1 but only 0 animation(s) given"},
        {{"/no/such/mesh.rvm"}, 1, "rvview: /no/such/mesh.rvm: no such file"},
    };
    for (const Case& c : cases) {
        const CommandResult r = runCommand(RVVIEW_PATH, c.args);
        EXPECT_EQ(r.exitCode, c.code) << testing::PrintToString(c.args);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}
