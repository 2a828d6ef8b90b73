// The outer loop, the match loop, the countdown and the final sequence,
// driven in-process: events pushed into SDL's queue, time from the driven
// clock, assets from the game's test folder.
#include <csignal>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "camera/Camera.h"
#include "tests/game/GameFixture.h"
#include "tests/game/GameTestSupport.h"
#include "hud/HudMessage.h"
#include "hud/MainMenu.h"
#include "app/StopSignal.h"
#include "game/World.h"
#include "app/main.h"

// The message overlay's text size and duration, reached without changing it.
struct MessageWidth {
    using type = int HudMessage::*;
    friend type member(MessageWidth);
};
struct MessageLength {
    using type = double HudMessage::*;
    friend type member(MessageLength);
};
template struct MemberOf<MessageWidth, &HudMessage::_messageW>;
template struct MemberOf<MessageLength, &HudMessage::_timerLength>;

namespace {

void pushKey(SDLKey key) {
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

void pushQuit() {
    SDL_Event e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// Key presses and close requests still waiting in the queue.
int pendingInput() {
    SDL_Event events[16];
    return SDL_PeepEvents(events, 16, SDL_PEEKEVENT, SDL_EVENTMASK(SDL_KEYDOWN) | SDL_EVENTMASK(SDL_QUIT));
}

void drainQueue() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
}

// The width the message font gives a text.
int textWidth(const char* text) {
    TTF_Font* font = TTF_OpenFont("data/WAR2.TTF", 56);
    int w = 0, h = 0;
    if (font) {
        TTF_SizeText(font, text, &w, &h);
        TTF_CloseFont(font);
    }
    return w;
}

class Loop : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool open = initializeSDL() && createWindow("Velmorak", false);
        ASSERT_TRUE(open) << SDL_GetError();
        std::string why;
        ASSERT_TRUE(gametest::enterAssetFolder(&why)) << why;
        gametest::installClock();
        gametest::setTime(1000);
        gametest::setStep(0);
        gametest::installKeys();
        initializeGL();
        Camera* camera = Camera::getInstance();
        camera->setScreenSize(1024, 768);
        camera->positionCamera(Vector3(0, 8, 13), Vector3(0, 0, 2), Vector3(0, 1, 0));
        drainQueue();
        world = World::getInstance();
    }
    void TearDown() override {
        gametest::setClockHook(nullptr);
        gametest::setStep(0);
    }
    World* world = nullptr;
};

TEST_F(Loop, CountdownShowsFourMessagesForThreeAndAHalfSecondsWithoutMeasuringFrames) {
    gametest::setStep(10);
    const double frameBefore = Camera::getInstance()->getCurrentFPS();
    CoutCapture out;
    const std::uint32_t start = gametest::time();
    runCountdown();
    const std::uint32_t elapsed = gametest::time() - start;
    EXPECT_GE(elapsed, 3500u);
    EXPECT_LE(elapsed, 3700u);  // a few readings to prepare the messages
    EXPECT_EQ(out.text(), "");  // no "fps: " lines: the camera is not updated
    EXPECT_EQ(Camera::getInstance()->getCurrentFPS(), frameBefore);
    HudMessage* hud = HudMessage::getInstance();
    EXPECT_EQ(hud->*member(MessageWidth()), textWidth("GO!!"));
    EXPECT_EQ(hud->*member(MessageLength()), 1.0);
}

TEST_F(Loop, FinalSequenceLastsThreeSecondsUnderWinnerOrLoser) {
    struct Case {
        int winner;
        const char* text;
        float mark;
    };
    const Case cases[] = {{1, "Winner !", gametest::kDanceMark}, {2, "Loser !", gametest::kCryMark}};
    for (const Case& c : cases) {
        world->reset();
        gametest::setStep(10);
        CoutCapture out;
        const std::uint32_t start = gametest::time();
        runFinalAnimation(c.winner);
        const std::uint32_t elapsed = gametest::time() - start;
        gametest::setStep(0);
        EXPECT_GE(elapsed, 3000u) << c.text;
        EXPECT_LE(elapsed, 3100u) << c.text;
        HudMessage* hud = HudMessage::getInstance();
        EXPECT_EQ(hud->*member(MessageWidth()), textWidth(c.text));
        EXPECT_EQ(hud->*member(MessageLength()), 3.0);
        EXPECT_EQ(boneMark(world->getPlayer1()), c.mark) << c.text;
        EXPECT_GE(gametest::count(out.text(), "fps: "), 2) << "the camera keeps measuring";
    }
}

// Escape and a close request end the match, but an outcome in the same
// frame wins over them.
TEST_F(Loop, AnOutcomeInTheSameFrameWinsOverEscapeAndClose) {
    enum Event { NONE, ESCAPE, CLOSE, F1 };
    enum World_ { PLAYING, CAUGHT, TIMED_OUT };
    struct Case {
        Event event;
        World_ world;
        int done;
        const char* line;  // outcome line, or "" for none
    };
    const Case cases[] = {
        {ESCAPE, PLAYING, -1, ""},
        {CLOSE, PLAYING, 1, ""},
        {ESCAPE, CAUGHT, 2, "SpaceShips win\n"},
        {CLOSE, CAUGHT, 2, "SpaceShips win\n"},
        {ESCAPE, TIMED_OUT, 1, "player 1 wins\n"},
        {CLOSE, TIMED_OUT, 1, "player 1 wins\n"},
        {NONE, CAUGHT, 2, "SpaceShips win\n"},
        {F1, CAUGHT, 2, "SpaceShips win\n"},  // the toggle's result does not matter
    };
    for (const Case& c : cases) {
        world->reset();
        if (c.world == CAUGHT) world->setCaptured(true);
        if (c.world == TIMED_OUT) gametest::advance(30001);
        if (c.event == ESCAPE) pushKey(SDLK_ESCAPE);
        if (c.event == CLOSE) pushQuit();
        if (c.event == F1) pushKey(SDLK_F1);
        CoutCapture out;
        EXPECT_EQ(runMatch(), c.done) << c.event << "/" << c.world;
        // Only the outcome line is under test here.
        std::string text;
        std::istringstream lines(out.text());
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("fps: ", 0) != 0 && line.rfind("you lasted: ", 0) != 0) text += line + "\n";
        }
        EXPECT_EQ(text, c.line) << c.event << "/" << c.world;
        if (c.event == F1 && (SDL_GetVideoSurface()->flags & SDL_FULLSCREEN)) toggleFullScreen();
    }
}

// --- the outer loop, scripted ---------------------------------------------
//
// A clock hook watches the game from the inside: when a new player appears
// (a match was set up) it plays that match's part, and when the match is
// over it presses Return for the menu. Times are those of the driven clock.

enum Ending { BY_ESCAPE, BY_CLOSE, BY_CATCH, BY_TIMEOUT };

struct Match {
    Ending ending;
    long playerId = 0;
    std::uint32_t menuLeft = 0;   // the menu consumed its Return
    std::uint32_t setUp = 0;      // the world was reset
    std::uint32_t over = 0;       // the match loop ended (as seen from here)
    std::uint32_t nextMenu = 0;   // the following menu consumed its Return
    float markAtMenu = 0;         // the player's animation when the menu read Return
    double shipHeightAtMenu = 0;  // ship 1's translation Y then
    double playerHeightAtMenu = 0;
};

struct Script {
    std::vector<Match> matches;
    std::size_t current = 0;
    enum { IN_MENU, WAITING_FOR_SETUP, PLAYING, DONE } phase = IN_MENU;
    long lastPlayer = 0;
    bool acted = false;
    int outcomesSeen = 0;
    CoutCapture* out = nullptr;
};
Script* g_script = nullptr;

void pressReturnForMenu(Script& s) {
    if (s.current + 1 >= s.matches.size()) pushKey(SDLK_DOWN);  // the last menu quits
    pushKey(SDLK_RETURN);
}

// The menu has read its Return: note how the previous match left the world.
void menuLeft(Script& s, std::uint32_t now) {
    World* world = World::getInstance();
    if (s.current > 0) {
        Match& previous = s.matches[s.current - 1];
        previous.nextMenu = now;
        previous.markAtMenu = boneMark(world->getPlayer1());
        previous.shipHeightAtMenu = world->getShip1()->getTranslate().getY();
        previous.playerHeightAtMenu = world->getPlayer1()->getTranslate().getY();
    }
    if (s.current >= s.matches.size()) {
        s.phase = Script::DONE;
        return;
    }
    s.matches[s.current].menuLeft = now;
    s.acted = false;
    s.phase = Script::WAITING_FOR_SETUP;
}

void scriptHook() {
    Script& s = *g_script;
    World* world = World::getInstance();
    const std::uint32_t now = gametest::time();
    switch (s.phase) {
    case Script::IN_MENU:
        if (pendingInput() == 0) menuLeft(s, now);
        break;
    case Script::WAITING_FOR_SETUP: {
        Match& m = s.matches[s.current];
        // Escape or a close request given while "2" shows: the countdown
        // reads no events, so they wait for the match's first frame.
        if (!s.acted && now > m.menuLeft + 1500) {
            s.acted = true;
            if (m.ending == BY_ESCAPE) pushKey(SDLK_ESCAPE);
            if (m.ending == BY_CLOSE) pushQuit();
        }
        Actor* player = world->getPlayer1();  // null in the middle of a reset
        if (!player || player->getID() == s.lastPlayer) break;
        s.lastPlayer = m.playerId = player->getID();
        m.setUp = now;
        s.acted = false;
        s.outcomesSeen = gametest::count(s.out->text(), " win");
        s.phase = Script::PLAYING;
        break;
    }
    case Script::PLAYING: {
        Match& m = s.matches[s.current];
        // Wait until the set-up is certainly over before touching the match.
        if (!s.acted && now > m.setUp + 200) {
            s.acted = true;
            if (m.ending == BY_CATCH) world->setCaptured(true);
            if (m.ending == BY_TIMEOUT) gametest::advance(30000);
        }
        const bool byEvent = m.ending == BY_ESCAPE || m.ending == BY_CLOSE;
        const bool over = byEvent ? pendingInput() == 0
                                  : gametest::count(s.out->text(), " win") > s.outcomesSeen;
        if (over) {
            m.over = now;
            pressReturnForMenu(s);
            ++s.current;
            s.phase = Script::IN_MENU;
        }
        break;
    }
    case Script::DONE:
        break;
    }
}

TEST_F(Loop, MatchesInARowEachHaveACountdownAFreshWorldAndTheirOwnEnding) {
    Script script;
    for (Ending e : {BY_ESCAPE, BY_CLOSE, BY_CATCH, BY_TIMEOUT}) script.matches.push_back(Match{e});
    script.lastPlayer = world->getPlayer1()->getID();
    CoutCapture out;
    script.out = &out;
    g_script = &script;
    pushKey(SDLK_RETURN);
    gametest::setStep(10);
    gametest::setClockHook(scriptHook);
    renderLoop();  // returns once the last menu chose "Quit"
    gametest::setClockHook(nullptr);
    gametest::setStep(0);
    // The last menu returns without reading the clock again.
    if (script.phase == Script::IN_MENU && pendingInput() == 0) menuLeft(script, gametest::time());

    ASSERT_EQ(script.phase, Script::DONE) << "the loop ended early";
    std::vector<long> ids;
    for (const Match& m : script.matches) {
        const std::string label = "match ending " + std::to_string(m.ending);
        ids.push_back(m.playerId);
        EXPECT_GE(m.setUp - m.menuLeft, 3500u) << label << ": the countdown comes first";
        EXPECT_LT(m.setUp - m.menuLeft, 3900u) << label;
        const std::uint32_t afterMatch = m.nextMenu - m.over;
        if (m.ending == BY_ESCAPE || m.ending == BY_CLOSE) {
            EXPECT_LT(m.over - m.setUp, 500u) << label << ": over in the first frame";
        }
        if (m.ending == BY_ESCAPE) {
            EXPECT_LT(afterMatch, 1000u) << label << ": no final sequence";
            EXPECT_NE(m.markAtMenu, gametest::kDanceMark);
            EXPECT_NE(m.markAtMenu, gametest::kCryMark);
            EXPECT_EQ(m.shipHeightAtMenu, 0.0);
        } else {
            EXPECT_GE(afterMatch, 3000u) << label << ": a final sequence";
            EXPECT_LT(afterMatch, 4000u) << label;
        }
        if (m.ending == BY_CLOSE || m.ending == BY_TIMEOUT) {  // "Winner !": dance, ships crash
            EXPECT_EQ(m.markAtMenu, gametest::kDanceMark) << label;
            EXPECT_LT(m.shipHeightAtMenu, -3.5) << label;
        }
        if (m.ending == BY_CATCH) {  // "Loser !": carried off
            EXPECT_EQ(m.markAtMenu, gametest::kCryMark) << label;
            EXPECT_GT(m.playerHeightAtMenu, 3.9) << label;
            EXPECT_EQ(m.shipHeightAtMenu, 0.0) << label;
        }
    }
    for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]) << "a fresh reset each time";
    const std::string text = out.text();
    EXPECT_EQ(gametest::count(text, "SpaceShips win\n"), 1) << text.substr(0, 2000);
    EXPECT_EQ(gametest::count(text, "player 1 wins\n"), 1);
    EXPECT_EQ(gametest::count(text, "you lasted: "), 1);
}

TEST_F(Loop, QuitInTheFirstMenuEndsWithoutACountdownWhateverElseWasPressed) {
    const long player = world->getPlayer1()->getID();
    pushQuit();  // the menu takes neither a close request nor Escape as an answer
    pushKey(SDLK_ESCAPE);
    pushKey(SDLK_DOWN);
    pushKey(SDLK_RETURN);
    gametest::setStep(1);
    const std::uint32_t start = gametest::time();
    CoutCapture out;
    renderLoop();
    EXPECT_LT(gametest::time() - start, 1000u);
    EXPECT_EQ(world->getPlayer1()->getID(), player);  // no match was set up
}

// --- stop signals ----------------------------------------------------------
//
// A clock hook raises the signal once the driven clock passes a moment; each
// loop must then return within a frame (a few clock readings of 10 ms), long
// before it would have ended on its own.

int g_stopSignal = 0;           // the signal still to raise; 0 once raised
std::uint32_t g_stopAt = 0;     // raised at the first clock reading from here
std::uint32_t g_stopRaised = 0; // when it was raised

void raiseStopSignal() {
    if (g_stopSignal == 0 || gametest::time() < g_stopAt) return;
    const int sig = g_stopSignal;
    g_stopSignal = 0;
    g_stopRaised = gametest::time();
    std::raise(sig);
}

TEST_F(Loop, SigintAndSigtermEndEachLoopWithinAFrame) {
    struct Case {
        const char* loop;
        int sig;
        std::uint32_t after;  // ms from the start of the loop to the signal
        std::function<void()> run;
    };
    int done = MATCH_RUNNING;
    bool play = true;
    const Case cases[] = {
        {"menu", SIGTERM, 1500, [&] { play = MainMenu::getInstance()->run(); }},
        {"menu", SIGINT, 1500, [&] { play = MainMenu::getInstance()->run(); }},
        {"countdown", SIGTERM, 1500, [] { runCountdown(); }},  // while "2" shows
        {"countdown", SIGINT, 3200, [] { runCountdown(); }},   // while "GO!!" shows
        // While the ships are still frozen: nobody is caught yet.
        {"match", SIGTERM, 500, [&] { done = runMatch(); }},
        {"match", SIGINT, 500, [&] { done = runMatch(); }},
        {"final sequence", SIGTERM, 1500, [] { runFinalAnimation(OUTCOME_PLAYER_WINS); }},
        {"final sequence", SIGINT, 1500, [] { runFinalAnimation(OUTCOME_SHIPS_WIN); }},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.loop) + (c.sig == SIGINT ? ", SIGINT" : ", SIGTERM");
        world->reset();
        drainQueue();
        StopSignal::clear();
        StopSignal::install();  // again: each handler is one-shot
        done = MATCH_RUNNING;
        play = true;
        gametest::setStep(10);
        g_stopSignal = c.sig;
        g_stopAt = gametest::time() + c.after;
        gametest::setClockHook(raiseStopSignal);
        CoutCapture out;
        c.run();
        gametest::setClockHook(nullptr);
        gametest::setStep(0);
        ASSERT_EQ(g_stopSignal, 0) << label << ": ended before the signal";
        EXPECT_TRUE(StopSignal::requested()) << label;
        EXPECT_LT(gametest::time() - g_stopRaised, 200u) << label << ": not within a frame";
        EXPECT_EQ(gametest::count(out.text(), " win"), 0) << label << ": a signal is no outcome";
        if (std::string(c.loop) == "menu") {
            EXPECT_FALSE(play) << label << ": answered as if to play";
        }
        if (std::string(c.loop) == "match") {
            EXPECT_EQ(done, MATCH_STOPPED) << label;
        }
    }
    StopSignal::clear();
}

// A stop during the countdown ends the outer loop there: no match is set up
// and the menu does not come back.
TEST_F(Loop, AStopSignalDuringTheCountdownEndsTheOuterLoopWithoutAMatch) {
    const long player = world->getPlayer1()->getID();
    drainQueue();
    StopSignal::clear();
    StopSignal::install();
    pushKey(SDLK_UP);  // "Play", whatever an earlier case chose
    pushKey(SDLK_RETURN);
    gametest::setStep(10);
    g_stopSignal = SIGTERM;
    g_stopAt = gametest::time() + 2000;
    gametest::setClockHook(raiseStopSignal);
    CoutCapture out;
    renderLoop();
    gametest::setClockHook(nullptr);
    gametest::setStep(0);
    ASSERT_EQ(g_stopSignal, 0) << "the outer loop ended before the signal";
    EXPECT_LT(gametest::time() - g_stopRaised, 200u);
    EXPECT_EQ(world->getPlayer1()->getID(), player);  // no match was set up
    StopSignal::clear();
}

}  // namespace
