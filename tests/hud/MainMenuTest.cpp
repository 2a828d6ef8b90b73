// The main menu through real SDL events and real OpenGL: key handling with
// SDL_PushEvent, label layout and rocking caught in a feedback buffer, the
// background and labels read back from the screen.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "camera/Camera.h"
#include "tests/support/GlWindowFixture.h"
#include "tests/hud/HudTestSupport.h"
#include "hud/MainMenu.h"

namespace {

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new OverlayEnvironment(true, true));

using glwindow::FeedbackVertex;
using overlay::SurfacePtr;
using Polygons = std::vector<std::vector<FeedbackVertex>>;

void pushKey(SDLKey key) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_KEYDOWN;
    event.key.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

void pushEvent(Uint8 type) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

void drainEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

// A menu that never sees its Return would spin for ever; end the process
// instead so the test fails in bounded time.
class MainMenuTest : public GlWindowFixture {
protected:
    void SetUp() override {
        GlWindowFixture::SetUp();
        alarm(120);
        overlay::useRealClock();
        drainEvents();
        _menu = MainMenu::getInstance();
    }
    void TearDown() override {
        overlay::useRealClock();
        alarm(0);
    }

    // Back to "play" whatever an earlier test left selected.
    void selectPlay() {
        pushKey(SDLK_UP);
        pushKey(SDLK_RETURN);
        ASSERT_TRUE(_menu->run());
    }

    Polygons drawn() {
        return glwindow::capturePolygons([this] { _menu->draw(); });
    }

    MainMenu* _menu = nullptr;
};

// The corners of a label by texture coordinate: (s0, t0) is the top left,
// (s1, t0) top right, (s0, t1) bottom left, (s1, t1) bottom right.
struct Label {
    FeedbackVertex topLeft, topRight, bottomLeft, bottomRight;
};

// Splits one menu frame into background and labels. The background comes
// first (texture coordinates 0..1 over the whole screen), then "Play", then
// "Quit", each label drawn as two triangles.
struct Frame {
    Polygons background;
    Label play, quit;
    bool ok = false;
};

Label labelOf(const Polygons& triangles) {
    // Corners sorted by texture coordinate: smallest s with smallest t first.
    Label label{};
    float sMin = 1e9f, sMax = -1e9f, tMin = 1e9f, tMax = -1e9f;
    for (const auto& p : triangles) {
        for (const auto& v : p) {
            sMin = std::min(sMin, v.s);
            sMax = std::max(sMax, v.s);
            tMin = std::min(tMin, v.t);
            tMax = std::max(tMax, v.t);
        }
    }
    for (const auto& p : triangles) {
        for (const auto& v : p) {
            const bool left = v.s == sMin;
            const bool top = v.t == tMin;
            if (left && top) label.topLeft = v;
            if (!left && top) label.topRight = v;
            if (left && !top) label.bottomLeft = v;
            if (!left && !top) label.bottomRight = v;
        }
    }
    (void)sMax;
    (void)tMax;
    return label;
}

Frame splitFrame(const Polygons& all) {
    Frame f;
    const Polygons shown = overlay::visible(all);
    if (shown.size() != 6) {
        ADD_FAILURE() << "expected background and two labels, two triangles each, got " << shown.size()
                      << " polygons";
        return f;
    }
    f.background = Polygons(shown.begin(), shown.begin() + 2);
    f.play = labelOf(Polygons(shown.begin() + 2, shown.begin() + 4));
    f.quit = labelOf(Polygons(shown.begin() + 4, shown.begin() + 6));
    f.ok = true;
    return f;
}

// The label's rotation angle in degrees, from its top edge.
double angleOf(const Label& l) {
    return std::atan2(l.topRight.y - l.topLeft.y, l.topRight.x - l.topLeft.x) * 180.0 / M_PI;
}

// The label lies at left/bottom with size w x h, turned by angle degrees
// about (cx, cy).
void expectLabel(const Label& l, double left, double bottom, int w, int h, double angle, double cx,
                 double cy) {
    const double a = angle * M_PI / 180.0;
    auto expectAt = [&](const FeedbackVertex& v, double x, double y, const char* corner) {
        const double dx = x - cx, dy = y - cy;
        EXPECT_NEAR(v.x, cx + dx * std::cos(a) - dy * std::sin(a), 0.02) << corner;
        EXPECT_NEAR(v.y, cy + dx * std::sin(a) + dy * std::cos(a), 0.02) << corner;
    };
    expectAt(l.topLeft, left, bottom + h, "top left");
    expectAt(l.topRight, left + w, bottom + h, "top right");
    expectAt(l.bottomLeft, left, bottom, "bottom left");
    expectAt(l.bottomRight, left + w, bottom, "bottom right");
}

}  // namespace

TEST_F(MainMenuTest, KeysMoveTheSelectionAndReturnEndsTheMenu) {
    struct Case {
        const char* name;
        std::vector<SDLKey> keys;  // Return last
        bool play;
    };
    const Case cases[] = {
        {"Return on play", {SDLK_RETURN}, true},
        {"Up on play changes nothing", {SDLK_UP, SDLK_RETURN}, true},
        {"Down selects quit", {SDLK_DOWN, SDLK_RETURN}, false},
        {"Down on quit changes nothing", {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, false},
        {"Up after Down selects play again", {SDLK_DOWN, SDLK_UP, SDLK_RETURN}, true},
        {"other keys do nothing", {SDLK_DOWN, SDLK_LEFT, SDLK_q, SDLK_SPACE, SDLK_RETURN}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectPlay();
        for (SDLKey key : c.keys) pushKey(key);
        EXPECT_EQ(_menu->run(), c.play);
    }
}

// A gamepad's events as SDL queues them: a button pressed or released, the
// hat moved.
void pushPad(Uint8 type, int value) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    if (type == SDL_JOYHATMOTION) {
        event.jhat.type = type;
        event.jhat.value = static_cast<Uint8>(value);
    } else {
        event.jbutton.type = type;
        event.jbutton.button = static_cast<Uint8>(value);
        event.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

TEST_F(MainMenuTest, APadsAOrStartConfirmsAndItsDpadMovesTheSelection) {
    struct Press {
        Uint8 type;
        int value;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;  // a confirming press last
        bool play;
    };
    const Case cases[] = {
        {"A on play", {{SDL_JOYBUTTONDOWN, 0}}, true},
        {"Start on play", {{SDL_JOYBUTTONDOWN, 7}}, true},
        {"hat down, A", {{SDL_JOYHATMOTION, SDL_HAT_DOWN}, {SDL_JOYBUTTONDOWN, 0}}, false},
        {"hat down, centre, up, Start",
         {{SDL_JOYHATMOTION, SDL_HAT_DOWN}, {SDL_JOYHATMOTION, SDL_HAT_CENTERED},
          {SDL_JOYHATMOTION, SDL_HAT_UP}, {SDL_JOYBUTTONDOWN, 7}},
         true},
        // B, Back, other buttons and releases neither move nor confirm.
        {"B, Back, X, A released, down, A",
         {{SDL_JOYBUTTONDOWN, 1}, {SDL_JOYBUTTONDOWN, 6}, {SDL_JOYBUTTONDOWN, 2}, {SDL_JOYBUTTONUP, 0},
          {SDL_JOYHATMOTION, SDL_HAT_DOWN}, {SDL_JOYBUTTONDOWN, 0}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectPlay();
        for (const Press& p : c.presses) pushPad(p.type, p.value);
        EXPECT_EQ(_menu->run(), c.play);
    }
}

TEST_F(MainMenuTest, WindowCloseEscapeAndKeyReleasesAreIgnored) {
    selectPlay();
    pushEvent(SDL_QUIT);
    pushKey(SDLK_ESCAPE);
    SDL_Event release;
    std::memset(&release, 0, sizeof release);
    release.type = SDL_KEYUP;
    release.key.type = SDL_KEYUP;
    release.key.keysym.sym = SDLK_DOWN;
    ASSERT_EQ(SDL_PushEvent(&release), 0);
    pushKey(SDLK_RETURN);
    EXPECT_TRUE(_menu->run());  // still here, still "play"
}

TEST_F(MainMenuTest, ReturnLeavesLaterEventsQueued) {
    selectPlay();
    pushKey(SDLK_RETURN);
    pushKey(SDLK_DOWN);  // read by the next visit of the menu
    EXPECT_TRUE(_menu->run());
    pushKey(SDLK_RETURN);
    EXPECT_FALSE(_menu->run());
    // The selection carries over to the next visit.
    pushKey(SDLK_RETURN);
    EXPECT_FALSE(_menu->run());
}

TEST_F(MainMenuTest, LabelsAreCentredOnTwoThirdsOfTheWidthAndTheSelectionRocks) {
    const SurfacePtr play = overlay::renderText("Play", 56);
    const SurfacePtr quit = overlay::renderText("Quit", 56);
    ASSERT_TRUE(play && quit);
    // Left = 1024 / 1.5 - w / 2 (halves truncated); "Play" one height above
    // the middle line, "Quit" centred on it.
    const double playLeft = 1024 / 1.5 - play->w / 2;
    const double playBottom = 384 + play->h;
    const double quitLeft = 1024 / 1.5 - quit->w / 2;
    const double quitBottom = 384 - quit->h / 2;

    for (bool selectQuit : {false, true}) {
        SCOPED_TRACE(selectQuit ? "quit selected" : "play selected");
        selectPlay();
        if (selectQuit) {
            pushKey(SDLK_DOWN);
            pushKey(SDLK_RETURN);
            ASSERT_FALSE(_menu->run());
        }
        const Frame f = splitFrame(drawn());
        ASSERT_TRUE(f.ok);
        const overlay::Bounds bg = overlay::boundsOf(f.background);
        EXPECT_FLOAT_EQ(bg.left, 0);
        EXPECT_FLOAT_EQ(bg.bottom, 0);
        EXPECT_FLOAT_EQ(bg.right, 1024);
        EXPECT_FLOAT_EQ(bg.top, 768);

        const Label& rocking = selectQuit ? f.quit : f.play;
        const Label& still = selectQuit ? f.play : f.quit;
        const double angle = angleOf(rocking);
        EXPECT_NEAR(angleOf(still), 0.0, 1e-3);
        if (selectQuit) {
            expectLabel(still, playLeft, playBottom, play->w, play->h, 0, 0, 0);
            expectLabel(rocking, quitLeft, quitBottom, quit->w, quit->h, angle,
                        quitLeft + quit->w / 2, quitBottom + quit->h / 2);
        } else {
            expectLabel(still, quitLeft, quitBottom, quit->w, quit->h, 0, 0, 0);
            expectLabel(rocking, playLeft, playBottom, play->w, play->h, angle,
                        playLeft + play->w / 2, playBottom + play->h / 2);
        }
    }
}

TEST_F(MainMenuTest, SelectionRocksBetweenTenDegreesEitherWayAtFortyPerSecond) {
    selectPlay();
    std::uint32_t now = 1000000;
    overlay::setTicks(now);
    Camera::getInstance()->update();  // the next frame interval starts here

    struct Phase {
        std::uint32_t frameMs;
        int frames;
    };
    const Phase phases[] = {{25, 240}, {10, 300}};
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.frameMs);
        const double step = 40.0 * phase.frameMs / 1000.0;
        std::vector<double> angles;
        for (int i = 0; i < phase.frames; ++i) {
            now += phase.frameMs;
            overlay::setTicks(now);
            const Frame f = splitFrame(drawn());
            ASSERT_TRUE(f.ok);
            angles.push_back(angleOf(f.play));
        }
        // One step of 40 degrees per second of frame time, every frame, in
        // the direction that turns back only beyond +10 or -10.
        double highest = -1e9, lowest = 1e9;
        for (std::size_t k = 1; k < angles.size(); ++k) {
            const double change = angles[k] - angles[k - 1];
            ASSERT_NEAR(std::fabs(change), step, 1e-3) << "frame " << k;
            if (angles[k - 1] > 10) {
                ASSERT_LT(change, 0) << "frame " << k;
            }
            if (angles[k - 1] < -10) {
                ASSERT_GT(change, 0) << "frame " << k;
            }
            if (k >= 2 && (change > 0) != (angles[k - 1] - angles[k - 2] > 0)) {
                ASSERT_GT(std::fabs(angles[k - 1]), 10) << "turned back inside the range at frame " << k;
            }
            if (k > angles.size() / 2) {
                highest = std::max(highest, angles[k]);
                lowest = std::min(lowest, angles[k]);
            }
        }
        EXPECT_GT(highest, 10);
        EXPECT_LE(highest, 10 + 2 * step + 1e-3);
        EXPECT_LT(lowest, -10);
        EXPECT_GE(lowest, -10 - 2 * step - 1e-3);
    }
}

TEST_F(MainMenuTest, BackgroundFillsTheScreenAndLabelsShowInGreen) {
    selectPlay();
    _menu->draw();  // swaps: the frame is in the front buffer now
    const unsigned char red[3] = {255, 0, 0};
    glReadBuffer(GL_FRONT);
    const glwindow::Rgb corners[] = {glwindow::readPixel(2, 2), glwindow::readPixel(1021, 765),
                                     glwindow::readPixel(100, 600)};
    glReadBuffer(GL_BACK);
    for (const auto& c : corners) {
        EXPECT_EQ(c.r, 255);
        EXPECT_EQ(c.g, 0);
        EXPECT_EQ(c.b, 0);
    }
    // "Quit" is not selected, so it stands upright at its place.
    const SurfacePtr quit = overlay::renderText("Quit", 56);
    ASSERT_TRUE(quit);
    // Its left edge is not on a pixel boundary (1024 / 1.5): texel column 0
    // lands on the first pixel whose centre lies right of the edge.
    const double left = 1024 / 1.5 - quit->w / 2;
    overlay::expectTextAt(GL_FRONT, static_cast<int>(std::ceil(left - 0.5)), 384 - quit->h / 2, quit.get(),
                          red);
}
