// rvview in a window, driven with real key presses: Tab switches to the next
// animation (and says so), Escape ends the program cleanly. The window lives
// on an X server of the test's own, so nothing else takes its keyboard focus.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/common/Command.h"
#include "tests/support/PrivateDisplay.h"

namespace {

const std::string kAssets = VELMORAK_ASSET_DIR;

// Waits up to `seconds` for cond(); true when it held.
template <typename F>
bool waitFor(double seconds, F cond) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return cond();
}

}  // namespace

TEST(RvviewWindow, TabSwitchesAnimationAndEscapeQuits) {
    PrivateDisplay display;
    ASSERT_TRUE(display.ready()) << "no X server of the test's own within 60 s";
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    const std::vector<std::string> args{RVVIEW_PATH, kAssets + "/mesh/Duke.rvm", kAssets + "/mesh/Duke_Still.rva",
                                        kAssets + "/mesh/Duke_Walk.rva", "--size", "320x240"};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(out), 1);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    std::string window;
    const bool shown = waitFor(60, [&] {
        const CommandResult r = runCommand(XDOTOOL_PATH, {"search", "--name", "^rvview: Duke.rvm$"});
        window = r.out.substr(0, r.out.find('\n'));
        return r.exitCode == 0 && !window.empty();
    });
    if (!shown) kill(pid, SIGKILL);
    ASSERT_TRUE(shown) << "no rvview window within 60 s";
    auto said = [&] {
        std::fflush(out);
        return readBytes("/proc/self/fd/" + std::to_string(fileno(out)));
    };
    EXPECT_TRUE(waitFor(60, [&] {
        runCommand(XDOTOOL_PATH, {"key", "--window", window, "Tab"});
        return said().find("animation 1: ") != std::string::npos;
    })) << said();
    EXPECT_NE(said().find("Duke_Walk.rva"), std::string::npos) << said();
    int status = 0;
    const bool ended = waitFor(60, [&] {
        runCommand(XDOTOOL_PATH, {"key", "--window", window, "Escape"});
        return waitpid(pid, &status, WNOHANG) == pid;
    });
    if (!ended) kill(pid, SIGKILL), waitpid(pid, &status, 0);
    ASSERT_TRUE(ended) << "rvview did not end on Escape";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::fclose(out);
}
