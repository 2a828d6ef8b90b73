// SDL_main from start to end, in-process: the menu is answered through SDL's
// event queue as soon as the game first reads its clock. Each case needs a
// process of its own (SDL_main shuts SDL down).
#include <string>

#include <gtest/gtest.h>

#include "tests/game/GameTestSupport.h"
#include "tests/support/ScratchDir.h"
#include "app/main.h"

namespace {

bool g_answered = false;
bool g_quit = false;

void answerMenu() {
    if (g_answered) return;
    g_answered = true;
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    if (g_quit) {
        e.key.keysym.sym = SDLK_DOWN;
        SDL_PushEvent(&e);
    }
    e.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&e);
}

int runEntry(bool quit) {
    g_answered = false;
    g_quit = quit;
    gametest::installClock();
    gametest::setTime(0);
    gametest::setStep(10);
    gametest::setClockHook(answerMenu);
    char name[] = "velmorak";
    char* argv[] = {name, nullptr};
    const int status = SDL_main(1, argv);
    gametest::setClockHook(nullptr);
    return status;
}

TEST(Entry, QuitFromTheFirstMenuEndsWithStatus0) {
    ScratchDir dir;
    dir.enter();
    ASSERT_TRUE(dir.installFont());
    CoutCapture out;
    EXPECT_EQ(runEntry(true), 0);
    const std::string text = out.text();
    EXPECT_EQ(text.rfind("supported extensions: ", 0), 0u) << text.substr(0, 200);
    EXPECT_TRUE(text.find("\nmulti texturing supported\n") != std::string::npos ||
                text.find("\nmulti texturing not supported\n") != std::string::npos);
    EXPECT_EQ(text.find("Could not open"), std::string::npos);  // no match, no meshes read
}

// The world's arena is the first mesh a match needs: without it the reader
// names the file and the program ends in order with status 1.
TEST(Entry, AMeshThatCannotBeOpenedEndsWithTheReadersMessageAndStatus1) {
    ScratchDir dir;
    dir.enter();
    ASSERT_TRUE(dir.installFont());
    CoutCapture out;
    EXPECT_EQ(runEntry(false), 1);
    EXPECT_NE(out.text().find("Could not open the file, mesh/IceCreamWorld.rvm\n"), std::string::npos)
        << out.text().substr(0, 2000);
}

}  // namespace
