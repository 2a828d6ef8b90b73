// The outer loop, the match loop, the countdown and the final sequence,
// driven in-process: events pushed into SDL's queue, time from the driven
// clock, assets from the game's test folder.
#include <algorithm>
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

void pushButton(int button) {
    SDL_Event e = {};
    e.type = SDL_JOYBUTTONDOWN;
    e.jbutton.type = SDL_JOYBUTTONDOWN;
    e.jbutton.button = static_cast<Uint8>(button);
    e.jbutton.state = SDL_PRESSED;
    SDL_PushEvent(&e);
}

// Escape (or a pad's B or Back) and a close request end the match, but an
// outcome in the same frame wins over them.
TEST_F(Loop, AnOutcomeInTheSameFrameWinsOverEscapeAndClose) {
    enum Event { NONE, ESCAPE, CLOSE, F1, PAD_B, PAD_BACK };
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
        {PAD_B, PLAYING, -1, ""},
        {PAD_BACK, PLAYING, -1, ""},
        {PAD_B, CAUGHT, 2, "SpaceShips win\n"},
    };
    for (const Case& c : cases) {
        world->reset();
        if (c.world == CAUGHT) world->setCaptured(true);
        if (c.world == TIMED_OUT) gametest::advance(30001);
        if (c.event == ESCAPE) pushKey(SDLK_ESCAPE);
        if (c.event == CLOSE) pushQuit();
        if (c.event == F1) pushKey(SDLK_F1);
        if (c.event == PAD_B) pushButton(1);
        if (c.event == PAD_BACK) pushButton(6);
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

// --- the rules at any frame rate ------------------------------------------
//
// Matches played frame by frame through updateMatchFrame() on the driven
// clock, one reading per frame, as the frame clock plays them in the real
// game.

struct Played {
    int outcome;
    double seconds;  // clock time of the last frame, from the set-up
};

class Pace : public Loop {
protected:
    void SetUp() override {
        Loop::SetUp();
        gametest::releaseAllKeys();
    }
    void TearDown() override {
        gametest::releaseAllKeys();
        Loop::TearDown();
    }
    // A fresh match, the player holding `key` (0 for none), set up at the
    // same clock time every time: which frame a timer's strict test first
    // passes on can hang on the rounding of the clock's readings.
    void setUpMatch(int key) {
        gametest::setTime(1000);
        world->reset();
        gametest::releaseAllKeys();
        if (key) gametest::setKey(key, true);
        start = gametest::time();
        beginMatchFrames();
        at = 0;
    }
    // Frames of `interval` ms until an outcome or `until` ms from the set-up.
    Played playFrames(std::uint32_t interval, std::uint32_t until = 40000) {
        CoutCapture quiet;
        int outcome = OUTCOME_PLAYING;
        while (outcome == OUTCOME_PLAYING && at + interval <= until) outcome = frame(interval);
        return Played{outcome, at / 1000.0};
    }
    int frame(std::uint32_t interval) {
        at += interval;
        gametest::setTime(start + at);
        return updateMatchFrame();
    }
    Played play(std::uint32_t interval, int key) {
        setUpMatch(key);
        return playFrames(interval);
    }
    std::uint32_t start = 0;
    std::uint32_t at = 0;  // ms from the set-up to the last frame
};

// The outcomes and times below are those the game gave before long frames
// were played in steps: at 30 frames a second and faster a frame is still
// one step, and every match ends as it did.
TEST_F(Pace, AtThirtyFramesASecondAndFasterAMatchEndsAsItAlwaysDid) {
    struct Case {
        std::uint32_t interval;
        int key;
        double seconds;  // caught after
    };
    const Case cases[] = {
        {16, 0, 1.280},           {33, 0, 1.320},
        {16, SDLK_UP, 2.160},     {33, SDLK_UP, 2.178},     {16, SDLK_LEFT, 1.568},
        {33, SDLK_LEFT, 1.617},   {16, SDLK_DOWN, 1.552},   {33, SDLK_DOWN, 1.584},
        {16, SDLK_RIGHT, 2.240},  {33, SDLK_RIGHT, 2.211},  {20, SDLK_RIGHT, 2.240},
    };
    for (const Case& c : cases) {
        const Played p = play(c.interval, c.key);
        EXPECT_EQ(p.outcome, OUTCOME_SHIPS_WIN) << c.interval << " ms, key " << c.key;
        EXPECT_NEAR(p.seconds, c.seconds, 1e-9) << c.interval << " ms, key " << c.key;
    }
}

// Before, from 9 frames a second down a saucer's step was longer than its
// dead-centre window and a player who never moved lived out the match (at
// 111, 200, 250 and 333 ms); played in steps of at most 1/30 s, the chase
// is the same at every rate.
TEST_F(Pace, AtEverySteadyRateDownToThreeFramesASecondAStillPlayerIsCaughtAsAtSixty) {
    const Played fast = play(16, 0);
    ASSERT_EQ(fast.outcome, OUTCOME_SHIPS_WIN);
    for (std::uint32_t interval : {33u, 70u, 100u, 111u, 140u, 200u, 250u, 333u}) {
        const Played p = play(interval, 0);
        EXPECT_EQ(p.outcome, OUTCOME_SHIPS_WIN) << interval << " ms frames";
        EXPECT_NEAR(p.seconds, fast.seconds, 0.5) << interval << " ms frames";
    }
}

// A stall in the middle of a match (a suspended process, a debugger) is
// one step of a 30-fps frame: no actor moves further in the frame after it,
// the match clock counts it, and the chase goes on from where it was.
TEST_F(Pace, AfterAStallOfAnyLengthEveryActorMovesAtMostOneThirtiethOfASecond) {
    const double shipStep = 25.0 / 3.0 * 0.8 / 30.0;  // the fastest ship's 30-fps step
    const double playerStep = 25.0 / 3.0 * 1.3 / 30.0;
    for (std::uint32_t stall : {600u, 5000u}) {
        const std::string label = std::to_string(stall) + " ms stall";
        setUpMatch(0);
        // 1.104 s at 60 frames a second: the ships have left their first
        // pause and are closing in; nobody is caught yet.
        ASSERT_EQ(playFrames(16, 1104).outcome, OUTCOME_PLAYING) << label;
        Vector3 before[4];
        Actor* const actors[4] = {world->getPlayer1(), world->getShip1(), world->getShip2(), world->getShip3()};
        for (int i = 0; i < 4; ++i) before[i] = actors[i]->getAllTranslate();
        gametest::setKey(SDLK_RIGHT, true);
        int outcome = OUTCOME_PLAYING;
        {
            CoutCapture quiet;
            outcome = frame(stall);
        }
        gametest::releaseAllKeys();
        ASSERT_EQ(outcome, OUTCOME_PLAYING) << label;
        EXPECT_NEAR(Camera::getInstance()->getCurrentFPS(), 1.0 / 30.0, 1e-12) << label;
        double moved[4];
        for (int i = 0; i < 4; ++i) {
            Vector3 now = actors[i]->getAllTranslate();
            moved[i] = std::hypot(now.getX() - before[i].getX(), now.getZ() - before[i].getZ());
        }
        EXPECT_NEAR(moved[0], playerStep, 1e-9) << label << ": the player's step";
        for (int i = 1; i < 4; ++i) EXPECT_LE(moved[i], shipStep + 1e-9) << label << ": ship " << i;
        EXPECT_GT(std::max({moved[1], moved[2], moved[3]}), 0.0) << label << ": the ships stood still";

        // The match clock kept the real time; the chase resumes at 60 fps.
        const Played rest = playFrames(16);
        EXPECT_EQ(rest.outcome, OUTCOME_SHIPS_WIN) << label;
        EXPECT_LT(rest.seconds, (1104 + stall) / 1000.0 + 2.0) << label;
    }
}

// The countdown between the last menu frame and the match is not a frame
// interval: before, the first frame stepped by its 3.5 s (every step ran
// past the rim and was dropped; the ships spun 350 degrees).
TEST_F(Pace, TheFirstMatchFrameDoesNotCountTheCountdown) {
    gametest::setStep(1);
    {
        CoutCapture quiet;
        Camera::getInstance()->update();  // the menu's last frame
    }
    gametest::advance(3500);
    world->reset();
    gametest::setKey(SDLK_RIGHT, true);
    pushKey(SDLK_ESCAPE);  // one frame
    const double x = world->getPlayer1()->getAllTranslate().getX();
    {
        CoutCapture quiet;
        EXPECT_EQ(runMatch(), MATCH_ABANDONED);
    }
    gametest::setStep(0);
    const double step = Camera::getInstance()->getCurrentFPS();
    EXPECT_GT(step, 0.0);
    EXPECT_LE(step, 0.01);  // a few clock readings
    EXPECT_NEAR(world->getPlayer1()->getAllTranslate().getX() - x, 25.0 / 3.0 * 1.3 * step, 1e-9);
    EXPECT_NEAR(world->getShip1()->*ShipAccess::spin(), 100.0 * step, 1e-9);
}

}  // namespace
