// What the launcher's test starts in place of the game. On standard output:
//   "<working folder> <argument count>"
//   "sub/name -> <where it leads>" for every file that mesh/, images/ and data/
//       show (through links; names are written with \n and \\ escaped)
//   "stdin <first line of standard input>"
// then, by STAND_IN:
//   "exit N"  ends with status N;
//   "kill"    ends by SIGKILL;
//   "wait"    takes SIGINT, SIGTERM and SIGHUP as the game does (a second
//             of a kind takes its default action), prints "ready <pid>",
//             and on the first signal N prints "got N" and ends with 40 + N.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/app/EscapedName.h"

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void onSignal(int sig) { g_signal = sig; }

}  // namespace

int main(int argc, char**) {
    std::cout << fs::current_path().string() << " " << argc - 1 << "\n";
    std::vector<std::string> lines;
    for (const char* sub : {"mesh", "images", "data"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(sub, ec)) {
            const fs::path target = fs::canonical(entry.path(), ec);
            if (ec) continue;  // a link that leads nowhere
            lines.push_back(escapedName(std::string(sub) + "/" + entry.path().filename().string()) + " -> " +
                            escapedName(target.string()));
        }
    }
    std::sort(lines.begin(), lines.end());
    for (const auto& line : lines) std::cout << line << "\n";
    std::string first;
    std::getline(std::cin, first);
    std::cout << "stdin " << first << std::endl;

    const char* what = std::getenv("STAND_IN");
    const std::string mode = what ? what : "";
    if (mode.rfind("exit ", 0) == 0) return std::atoi(mode.c_str() + 5);
    if (mode == "kill") raise(SIGKILL);
    if (mode == "wait") {
        sigset_t blocked, old;
        sigemptyset(&blocked);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction action = {};
            action.sa_handler = onSignal;
            action.sa_flags = SA_RESETHAND;
            sigaction(sig, &action, nullptr);
            sigaddset(&blocked, sig);
        }
        sigprocmask(SIG_BLOCK, &blocked, &old);
        std::cout << "ready " << getpid() << std::endl;
        while (!g_signal) sigsuspend(&old);
        std::cout << "got " << g_signal << std::endl;
        return 40 + g_signal;
    }
    return 0;
}
