// The whole output of scripted games, standard output and standard error,
// against golden files (tests/app/golden/). Each game is SDL_main in a
// child process of its own, on the frame clock of bench/FrameClock.cpp
// (linked in): time moves on by 40 ms at each swapped frame and the keys
// come in the frames named, so every run writes the same lines however fast
// the machine draws. The driver's extension list is the one part that
// differs between machines; it is left out of the comparison.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ScratchDir.h"
#include "app/FixedOutput.h"
#include "app/main.h"

namespace fs = std::filesystem;

namespace {

struct Output {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs SDL_main in a child process in the folder `assets` with the frame
// clock's keys `keys`; display false runs it without an X display.
Output play(const std::string& assets, const std::string& keys, bool display = true) {
    ScratchDir files;
    const std::string outPath = files / "stdout", errPath = files / "stderr";
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(assets.c_str()) != 0) _exit(99);
        setenv("VELMORAK_FRAME_MS", "40", 1);
        setenv("VELMORAK_FRAME_KEYS", keys.c_str(), 1);
        if (!display) {
            unsetenv("DISPLAY");
            setenv("SDL_VIDEODRIVER", "x11", 1);  // SDL's reason names the driver it tried
        }
        char name[] = "velmorak";
        char* argv[] = {name, nullptr};
        // exit, not _exit: the game's exit handlers run as in the binary.
        std::exit(SDL_main(1, argv));
    }
    Output result;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = readText(outPath);
    result.err = readText(errPath);
    return result;
}

// The text with the extension list after "supported extensions: " dropped.
std::string withoutExtensionList(const std::string& text) {
    const std::string head = FixedOutput::kExtensions.text;
    std::string result;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        result += (line.rfind(head, 0) == 0 ? head + "..." : line) + "\n";
    }
    return result;
}

std::string golden(const std::string& name) {
    return readText(std::string(GOLDEN_DIR) + "/" + name);
}

// The lines of `text` that no entry of the table for `stream` accounts for.
std::vector<std::string> strangeLines(const std::string& text, OutputStream stream) {
    std::vector<std::string> strange;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        bool known = false;
        for (const FixedLine* fixed : FixedOutput::kAll) {
            const std::string head = fixed->text, tail = fixed->tail;
            if (fixed->stream != stream) continue;
            if (*fixed->value == '\0') {
                known = known || line == head + tail;
            } else {
                known = known || (line.size() >= head.size() + tail.size() && line.rfind(head, 0) == 0 &&
                                  line.compare(line.size() - tail.size(), tail.size(), tail) == 0);
            }
        }
        if (!known) strange.push_back(line);
    }
    return strange;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

struct Game {
    const char* name;     // the golden files are name.stdout and name.stderr
    const char* without;  // asset files taken away, comma-separated
    bool display;
    int status;
};

void PrintTo(const Game& game, std::ostream* os) { *os << game.name; }

// Menu, Play, the countdown, a match lost by a player who stands still, its
// final sequence; the menu again, Play, a window-close request in the match
// (a win, written nowhere), its final sequence; the menu, Down, Return.
const char kTwoMatches[] = "10:return,240:return,350:quit,450:down,451:return";

class FixedOutputTest : public ::testing::TestWithParam<Game> {};

TEST_P(FixedOutputTest, TheWholeOutputOfAScriptedGameIsItsGoldenText) {
    const Game& game = GetParam();
    ScratchDir assets;
    fs::copy(VELMORAK_ASSET_DIR, assets.path(), fs::copy_options::recursive);
    std::istringstream without(game.without);
    for (std::string file; std::getline(without, file, ',');) ASSERT_TRUE(fs::remove(assets / file)) << file;

    const Output output = play(assets.path(), kTwoMatches, game.display);
    EXPECT_EQ(output.status, game.status);
    EXPECT_EQ(withoutExtensionList(output.out), golden(std::string(game.name) + ".stdout"));
    EXPECT_EQ(output.err, golden(std::string(game.name) + ".stderr"));
    EXPECT_EQ(joined(strangeLines(output.out, OutputStream::Out)), "") << "on standard output";
    EXPECT_EQ(joined(strangeLines(output.err, OutputStream::Err)), "") << "on standard error";
}

INSTANTIATE_TEST_SUITE_P(Games, FixedOutputTest,
                         ::testing::Values(Game{"two-matches", "", true, 0},
                                           Game{"no-font-no-beam", "data/WAR2.TTF,images/Beam.tga", true, 0},
                                           Game{"no-display", "", false, 1}),
                         [](const ::testing::TestParamInfo<Game>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) name += *c == '-' ? '_' : *c;
                             return name;
                         });

// The table check itself: a line of the right text on the wrong stream, a
// line with a value where the table has none, or a tail cut short is strange.
TEST(FixedOutputTable, LinesAreKnownOnlyByTheirTextTailAndStream) {
    const struct {
        const char* line;
        OutputStream stream;
        bool known;
    } cases[] = {
        {"fps: 61", OutputStream::Out, true},
        {"fps: 61", OutputStream::Err, false},
        {"you lasted: 12.5 seconds", OutputStream::Out, true},
        {"you lasted: 12.5 second", OutputStream::Out, false},
        {"Bad surface", OutputStream::Err, true},
        {"Bad surface!", OutputStream::Err, false},
        {"Texture: 192:\tError Loading texture: images/Beam.tga: Couldn't open", OutputStream::Err, true},
        {"framebuffer objects supported", OutputStream::Out, true},
        {"Not rvm format.", OutputStream::Out, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strangeLines(c.line, c.stream).empty(), c.known) << c.line;
    }
}

}  // namespace
