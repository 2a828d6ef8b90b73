#ifndef VELMORAK_TESTS_PRIVATEDISPLAY_H
#define VELMORAK_TESTS_PRIVATEDISPLAY_H

// An X server of the test's own (Xvfb, 1280 x 1024 x 24, with GLX unless
// asked otherwise), for tests that press keys: on the display shared by the
// other tests, a window that another test opens may take the keyboard focus,
// or the shared server may be gone by the time a late test runs. While it
// lives, DISPLAY names it, so the programs the test starts (and xdotool) use
// it; the old value comes back at the end.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

class PrivateDisplay {
public:
    explicit PrivateDisplay(bool glx = true) {
        const char* old = std::getenv("DISPLAY");
        _hadDisplay = old != nullptr;
        if (old) _oldDisplay = old;
        int fds[2];
        if (pipe(fds) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   "-noreset", glx ? "+extension" : "-extension", "GLX", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p = {fds[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            if (poll(&p, 1, 200) > 0) {
                char c;
                if (read(fds[0], &c, 1) != 1) break;
                number += c;
            }
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) return;
        number.pop_back();
        _name = ":" + number;
        setenv("DISPLAY", _name.c_str(), 1);
    }

    ~PrivateDisplay() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
        if (_hadDisplay) {
            setenv("DISPLAY", _oldDisplay.c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }

    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool ready() const { return !_name.empty(); }  // the server answered with its display
    const std::string& name() const { return _name; }

private:
    pid_t _pid = -1;
    std::string _name;
    bool _hadDisplay = false;
    std::string _oldDisplay;
};

#endif
