#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Result {
    int status;
    std::string output;  // standard output and standard error together
};

Result run(const std::string& command) {
    Result r{-1, ""};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.output += buf;
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(Launcher, EntersTheAssetFolderAndStartsTheGameWithoutArguments) {
    const Result r = run(std::string("cd / && ") + LAUNCHER_DIR "/run-present one two");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, std::string(LAUNCHER_DIR) + "/assets 0\n");
}

TEST(Launcher, AMissingAssetFolderIsOneLineAndStatus1) {
    const Result r = run(LAUNCHER_DIR "/run-missing");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, std::string("velmorak: cannot enter the asset folder ") + LAUNCHER_DIR "/no-such-folder\n");
}

TEST(Launcher, TheBuildsLauncherPointsAtItsGameAndAssets) {
    struct stat st {};
    ASSERT_EQ(stat(BUILD_LAUNCHER, &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    std::ifstream file(BUILD_LAUNCHER);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find(std::string("cd \"") + ASSET_DIR + "\""), std::string::npos) << text.str();
    EXPECT_NE(text.str().find(std::string("exec \"") + GAME_BINARY + "\"\n"), std::string::npos) << text.str();
}

}  // namespace
