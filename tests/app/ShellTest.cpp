// The shell's set-up against a real SDL window and OpenGL context, and the
// real binary's window and start-up failures.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "tests/support/CoutCapture.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ScratchDir.h"
#include "app/main.h"

namespace {

// The window of this process, opened once with the game's own set-up.
bool openGameWindow() {
    // The result is kept for the life of the process, so the tests share one window and a failed
    // set-up is not tried again by the next test. The && matters: when initializeSDL fails,
    // createWindow is not called.
    static int state = 0;  // 0 untried, 1 open, -1 failed
    if (state == 0) state = (initializeSDL() && createWindow("Velmorak", false)) ? 1 : -1;
    return state == 1;
}

// The tests of this fixture run on one shared OpenGL context, so state that one of them changes is
// what the next one finds. A test that alters the size has to put it back.
class Shell : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so the GL calls below never run
    // without a context.
    void SetUp() override { ASSERT_TRUE(openGameWindow()) << "no OpenGL window: " << SDL_GetError(); }
};

TEST_F(Shell, WindowIs1024By768WithDepthBufferAndCaption) {
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(mainWindow->w, 1024);
    EXPECT_EQ(mainWindow->h, 768);
    EXPECT_TRUE(videoFlags & SDL_OPENGL);
    EXPECT_FALSE(videoFlags & SDL_FULLSCREEN);
    // These are read back from the context that was made. A driver may give more depth bits than
    // were asked for, hence at least 24 rather than an exact number.
    int depth = 0, doubleBuffer = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
    EXPECT_GE(depth, 24);
    EXPECT_EQ(doubleBuffer, 1);
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "Velmorak");
}

TEST_F(Shell, InitializeGLSetsTheFixedState) {
    initializeGL();
    struct Flag {
        GLenum cap;
        bool on;
        const char* name;
    };
    const Flag flags[] = {
        {GL_DEPTH_TEST, true, "depth test"},   {GL_TEXTURE_2D, true, "texturing"},
        {GL_CULL_FACE, true, "culling"},       {GL_NORMALIZE, true, "normalize"},
        {GL_COLOR_MATERIAL, true, "colour material"}, {GL_LIGHT0, true, "light 0"},
        {GL_LIGHTING, true, "lighting"},       {GL_POLYGON_SMOOTH, true, "polygon smoothing"},
        {GL_BLEND, false, "blending"},
    };
    for (const Flag& f : flags) EXPECT_EQ(glIsEnabled(f.cap) == GL_TRUE, f.on) << f.name;

    GLint i = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &i);
    EXPECT_EQ(i, GL_BACK);
    glGetIntegerv(GL_FRONT_FACE, &i);
    EXPECT_EQ(i, GL_CCW);
    // The blend factors are state of their own and can be set while GL_BLEND is off, as the table
    // above expects. Source alpha with one adds to what is already drawn.
    glGetIntegerv(GL_BLEND_SRC, &i);
    EXPECT_EQ(i, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &i);
    EXPECT_EQ(i, GL_ONE);
    glGetIntegerv(GL_SHADE_MODEL, &i);
    EXPECT_EQ(i, GL_SMOOTH);
    glGetIntegerv(GL_MATRIX_MODE, &i);
    EXPECT_EQ(i, GL_MODELVIEW);

    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[3], 0.8f);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(c[k], 0.0f);
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, c);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[2], 0.5f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, c);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(c[k], 1.0f);
    glGetLightfv(GL_LIGHT0, GL_POSITION, c);  // the default: along +Z, directional
    EXPECT_FLOAT_EQ(c[2], 1.0f);
    EXPECT_FLOAT_EQ(c[3], 0.0f);

    // Entries 0 and 1 are the corner; the size is in entries 2 and 3.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1024);
    EXPECT_EQ(viewport[3], 768);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // In a 4x4 matrix stored as 16 numbers the diagonal lies at 0, 5, 10 and 15, the multiples of
    // 5, so this expects the identity.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(m[k], (k % 5 == 0) ? 1.0f : 0.0f) << k;
}

TEST_F(Shell, ProjectionIs45DegreesAtTheWindowsAspectFrom1To2500) {
    // resizeOpenGL takes the size from these globals, so they must be set before the call.
    g_width = 1024;
    g_height = 768;
    resizeOpenGL();
    GLfloat p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    // The cotangent of half the 45 degree angle, about 2.4142. With the aspect 4/3 that gives p[0]
    // about 1.8107; near 1 and far 2500 give p[10] = -2501/2499 and p[14] = -5000/2499. GL stores
    // columns first, so p[14] is the depth translation.
    const double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
    EXPECT_NEAR(p[0], f / (1024.0 / 768.0), 1e-5);
    EXPECT_NEAR(p[5], f, 1e-5);
    EXPECT_NEAR(p[10], -(2500.0 + 1.0) / (2500.0 - 1.0), 1e-5);
    EXPECT_NEAR(p[14], -2.0 * 2500.0 * 1.0 / (2500.0 - 1.0), 1e-4);

    // A zero height is stored back as 1 rather than divided by.
    g_height = 0;
    // With the height taken as 1 the aspect is 1024, so p[0] shrinks to about 0.00236, which is
    // why the tolerance below is tighter.
    resizeOpenGL();
    EXPECT_EQ(g_height, 1);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    EXPECT_NEAR(p[0], f / 1024.0, 1e-6);
    // Restores the size and projection for later tests on the same context.
    g_height = 768;
    resizeOpenGL();
}

TEST_F(Shell, ExtensionTestIsAPlainSubstringSearchAndReportsTheList) {
    const std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Names are separated by spaces. With a single name find gives npos, and substr then takes the
    // whole string.
    const std::string first = all.substr(0, all.find(' '));
    // The cases below cut one character off the end and three off the front; this length keeps
    // both pieces non-empty and substr(3) within range.
    ASSERT_GT(first.size(), 4u);

    struct Case {
        std::string ext;
        bool expected;
    };
    const Case cases[] = {
        {first, true},
        {first.substr(0, first.size() - 1), true},  // a prefix of a longer name
        {first.substr(3), true},                    // no regard to where names start
        {"GL_VELMORAK_no_such_extension", false},
        {"", true},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so the text compared is one call's output. The list is
        // expected whatever the answer is.
        CoutCapture out;
        EXPECT_EQ(isExtensionSupported(c.ext), c.expected) << "'" << c.ext << "'";
        EXPECT_EQ(out.text(), "supported extensions: " + all + "\n");
    }
}

// --- the real binary ---------------------------------------------------

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

struct GameRun {
    // A run stopped by runGame also keeps -1, even when its window was found. A process that died
    // of a signal gets 128 plus the signal number.
    int status = -1;  // exit code, or -1 when it did not end in time
    std::string out, err;
};

// Starts the game in an empty folder with env changes ("NAME=value", or
// "NAME" to unset), collects its output and, if untilWindow, waits for its
// window, reports it in *window, and ends it.
GameRun runGame(const std::vector<std::string>& env, bool untilWindow, std::string* window = nullptr) {
    GameRun run;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return run;
    // Made before the fork so that both processes know the path. The child leaves by exec or
    // _exit, so the destructor runs in the parent alone.
    const ScratchDir dir;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        // _exit, not exit: the child is a copy of the test process and must not flush its buffers
        // or run its exit handlers. 127 marks a failure before the game started.
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        for (const std::string& e : env) {
            // Splits at the first '=', so a value may itself contain one.
            const auto eq = e.find('=');
            if (eq == std::string::npos) unsetenv(e.c_str());
            else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        execl(VELMORAK_BINARY, VELMORAK_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    // While the parent held a write end, its own reads could never reach end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    // Without this the read loops below would hang on an empty pipe, and the exit check and the
    // deadline would not be reached.
    fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    fcntl(errPipe[0], F_SETFL, O_NONBLOCK);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        // Wakes early on output, otherwise after 100 ms, so a silent child is still checked
        // regularly.
        poll(fds, 2, 100);
        char buf[4096];
        ssize_t n;
        while ((n = read(outPipe[0], buf, sizeof buf)) > 0) run.out.append(buf, n);
        while ((n = read(errPipe[0], buf, sizeof buf)) > 0) run.err.append(buf, n);
        int status = 0;
        // WNOHANG returns 0 while the child runs, and the loop goes on.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // The window is looked for once the framebuffer text has arrived, since the callers also
        // check the lines up to it.
        if (untilWindow && window && run.out.find("framebuffer objects") != std::string::npos) {
            // This process's own window (other tests may show one of the same name).
            const std::string command = "id=$(xdotool search --all --pid " + std::to_string(pid) +
                                        " --name '^Velmorak$' 2>/dev/null | head -n 1) && [ -n \"$id\" ] && "
                                        "xwininfo -id \"$id\" 2>/dev/null";
            // With no matching id the && chain prints nothing, text stays empty and the next round
            // tries again.
            FILE* info = popen(command.c_str(), "r");
            std::string text;
            if (info) {
                while (fgets(buf, sizeof buf, info)) text += buf;
                pclose(info);
            }
            if (text.find("Width:") != std::string::npos) {
                *window = text;
                break;
            }
        }
    }
    // Reached on a timeout and after the window was found. The blocking waitpid reaps the killed
    // child so that no zombie is left.
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(outPipe[0]);
    close(errPipe[0]);
    return run;
}

TEST(Binary, OpensTheVelmorakWindowAt1024By768AndReportsExtensions) {
    std::string window;
    const GameRun run = runGame({}, true, &window);
    ASSERT_NE(window, "") << "no window appeared; stderr: " << run.err;
    EXPECT_NE(window.find("\"Velmorak\""), std::string::npos) << window;
    // The newline is part of the match so that a longer number such as 10240 fails.
    EXPECT_NE(window.find("Width: 1024\n"), std::string::npos) << window;
    EXPECT_NE(window.find("Height: 768\n"), std::string::npos) << window;
    // The extension line, then exactly one of the two multitexturing lines
    // and one of the framebuffer lines.
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_GE(lines.size(), 3u) << run.out;
    // rfind from position 0 is a test for a prefix.
    EXPECT_EQ(lines[0].rfind("supported extensions: ", 0), 0u) << lines[0];
    EXPECT_TRUE(lines[1] == "multi texturing supported" || lines[1] == "multi texturing not supported") << lines[1];
    EXPECT_TRUE(lines[2] == "framebuffer objects supported" || lines[2] == "framebuffer objects not supported")
        << lines[2];
}

TEST(Binary, TheStillSceneCopyCanBeTurnedOffFromTheEnvironment) {
    std::string window;
    const GameRun run = runGame({"VELMORAK_NO_STILL_SCENE=1"}, true, &window);
    ASSERT_NE(window, "") << "no window appeared; stderr: " << run.err;
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_GE(lines.size(), 3u) << run.out;
    // Both are accepted because a driver may lack framebuffer objects whatever the variable says.
    EXPECT_TRUE(lines[2] == "framebuffer objects not used" || lines[2] == "framebuffer objects not supported")
        << lines[2];
}

TEST(Binary, WithoutADisplaySdlFailsAndTheExitCodeIs1) {
    // A name without '=' is unset, and naming the x11 driver keeps SDL from falling back to one
    // that needs no display.
    const GameRun run = runGame({"DISPLAY", "SDL_VIDEODRIVER=x11"}, false);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("Failed initializing SDL Video: ", 0), 0u) << run.err;
    // Longer than the bare message and its newline, so some reason stands between them.
    EXPECT_GT(run.err.size(), std::string("Failed initializing SDL Video: \n").size()) << "no SDL reason";
    EXPECT_EQ(run.out, "");
}

// An X server without GLX: SDL starts, but no OpenGL window can be had.
TEST(Binary, WithoutAnOpenGLVisualTheWindowFailsAndTheExitCodeIs1) {
    GameRun run;
    {
        // The block ends the second server's object before the checks; run is declared outside so
        // that it outlives it.
        PrivateDisplay display(false);
        ASSERT_TRUE(display.ready()) << "the second X server did not start";
        run = runGame({"DISPLAY=" + display.name(), "SDL_VIDEODRIVER=x11"}, false);
    }

    EXPECT_EQ(run.status, 1);
    // A different prefix from the test above: here SDL's own start succeeded and the window step
    // failed.
    EXPECT_EQ(run.err.rfind("Failed to Create Window: ", 0), 0u) << run.err;
    EXPECT_GT(run.err.size(), std::string("Failed to Create Window: \n").size()) << "no SDL reason";
    EXPECT_EQ(run.out, "");
}

}  // namespace
