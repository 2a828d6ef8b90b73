#include "app/main.h"

#include <cstdlib>

#include <SDL_opengl.h>
#include <SDL_ttf.h>
#include <GL/glu.h>

#include "app/Platform.h"
#include "camera/Camera.h"
#include "render/FixedGlState.h"
#include "render/Frame.h"
#include "hud/HudMessage.h"
#include "hud/MainMenu.h"
#include "render/StillScene.h"
#include "app/FrameRate.h"
#include "app/Gamepad.h"
#include "app/StopSignal.h"
#include "app/Timer.h"
#include "math/Vector3.h"
#include "game/World.h"
#include "app/FixedOutput.h"

int videoFlags = 0;
SDL_Surface* mainWindow = nullptr;
int g_width = 1024;
int g_height = 768;
int g_depth = 24;

namespace {
void quitTtf() { TTF_Quit(); }
void quitSdl() { SDL_Quit(); }
double g_lastMatchFrame = 0.0;  // the previous match frame's interval, s
}  // namespace

bool initializeSDL() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        FixedOutput::write(FixedOutput::kSdlVideoFailed, SDL_GetError());
        return false;
    }
    std::atexit(quitSdl);

    videoFlags = SDL_OPENGL | SDL_HWPALETTE;
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    if (!info) {
        FixedOutput::write(FixedOutput::kVideoInfoFailed, SDL_GetError());
        return false;
    }
    if (info->hw_available) videoFlags |= SDL_HWSURFACE;
    if (info->blit_hw) videoFlags |= SDL_HWACCEL;

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, g_depth);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, 0);

    SDL_EnableUNICODE(1);

    if (TTF_Init() < 0) {
        FixedOutput::write(FixedOutput::kTtfFailed, SDL_GetError());
        return false;
    }
    // Registered last so that it runs first at exit, before SDL_Quit.
    std::atexit(quitTtf);
    return true;
}

bool createWindow(std::string windowName, bool fullscreen) {
    if (fullscreen) videoFlags |= SDL_FULLSCREEN;
    mainWindow = Platform::setVideoMode(g_width, g_height, g_depth, videoFlags);
    if (!mainWindow) {
        FixedOutput::write(FixedOutput::kWindowFailed, SDL_GetError());
        return false;
    }
    SDL_WM_SetCaption(windowName.c_str(), windowName.c_str());
    return true;
}

bool toggleFullScreen() {
    if (!Platform::toggleFullScreen(mainWindow)) {
        FixedOutput::write(FixedOutput::kFullScreenFailed, SDL_GetError());
        return false;
    }
    return true;
}

void resizeOpenGL() {
    if (g_height == 0) g_height = 1;
    glViewport(0, 0, g_width, g_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(g_width) / static_cast<double>(g_height), 1.0, 2500.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void initializeGL() {
    FixedGlState::apply();
    Platform::colour(1.0f, 1.0f, 1.0f, 0.8f);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_POLYGON_SMOOTH);
    resizeOpenGL();
}

bool isExtensionSupported(std::string ext) {
    const GLubyte* raw = glGetString(GL_EXTENSIONS);
    const std::string extensions = raw ? reinterpret_cast<const char*>(raw) : "";
    FixedOutput::write(FixedOutput::kExtensions, extensions);
    // A plain substring test: a prefix of a longer name also answers true.
    return extensions.find(ext, 0) != std::string::npos;
}

void renderScene() {
    // The match loop has measured the frame interval before the world's update.
    Frame::begin(Frame::KEEP_INTERVAL, World::getInstance()->getStillScene());
    World::getInstance()->draw();
    Frame::end();
}

void beginMatchFrames() {
    RestartFrameInterval();
    g_lastMatchFrame = 0.0;
}

int updateMatchFrame() {
    Camera* camera = Camera::getInstance();
    camera->update();
    const double interval = camera->getCurrentFPS();
    const FrameSteps steps = PlanFrameSteps(interval, g_lastMatchFrame);
    g_lastMatchFrame = interval;
    int outcome = OUTCOME_PLAYING;
    // A stop signal is noticed between steps: a frame of many steps ends as soon.
    for (int i = 0; i < steps.count && outcome == OUTCOME_PLAYING && !StopSignal::requested(); ++i) {
        camera->setCurrentFPS(steps.seconds);
        outcome = World::getInstance()->update();
    }
    return outcome;
}

int runMatch() {
    int done = MATCH_RUNNING;
    beginMatchFrames();
    SDL_Event event;
    while (done == MATCH_RUNNING) {
        if (StopSignal::requested()) return MATCH_STOPPED;
        // Pumping the queue also refreshes the key state the actors read.
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_KEYDOWN) {
                if (event.key.keysym.sym == SDLK_ESCAPE) done = MATCH_ABANDONED;
                else if (event.key.keysym.sym == SDLK_F1) toggleFullScreen();
            } else if (event.type == SDL_QUIT) {
                done = MATCH_PLAYER_WINS;
            } else if (Gamepad::keyFor(event, Gamepad::layout()) == SDLK_ESCAPE) {
                done = MATCH_ABANDONED;  // B or Back
            }
        }
        // An outcome overrides whatever this frame's events asked for.
        const int retVal = updateMatchFrame();
        if (retVal == OUTCOME_PLAYER_WINS) {
            FixedOutput::write(FixedOutput::kPlayerWins);
            done = MATCH_PLAYER_WINS;
        } else if (retVal == OUTCOME_SHIPS_WIN) {
            FixedOutput::write(FixedOutput::kShipsWin);
            done = MATCH_SHIPS_WIN;
        }
        renderScene();
    }
    return done;
}

void renderLoop() {
    bool finishedGame = false;
    while (!finishedGame) {
        MainMenu* menu = MainMenu::getInstance();
        if (!menu->run()) {
            finishedGame = true;
            break;
        }
        runCountdown();
        if (StopSignal::requested()) break;
        World* world = World::getInstance();
        world->reset();
        const int done = runMatch();
        if (StopSignal::requested()) break;
        if (done == MATCH_PLAYER_WINS || done == MATCH_SHIPS_WIN) runFinalAnimation(done);
    }
}

namespace {

// One countdown frame: the message alone on black; the camera is not
// updated, so no frame interval is measured meanwhile.
void drawCountdownFrame(HudMessage* hud) {
    Frame::begin(Frame::KEEP_INTERVAL);
    hud->draw();
    Frame::end();
}

void drawFinalFrame(HudMessage* hud, int winner) {
    Frame::begin(Frame::MEASURE_INTERVAL, World::getInstance()->getStillScene());
    World::getInstance()->doFinalAnimation(winner);
    hud->draw();
    Frame::end();
}

}  // namespace

void runCountdown() {
    // Each text and how long it is shown; each is given 1.0 s to show.
    struct Step {
        const char* text;
        double shown;
    };
    static const Step kSteps[4] = {{"3", 1.0}, {"2", 1.0}, {"1", 1.0}, {"GO!!", 0.5}};
    Timer t;
    t.reset();
    HudMessage* hud = HudMessage::getInstance();
    for (int i = 0; i < 4; ++i) {
        if (StopSignal::requested()) return;
        hud->addMessage(kSteps[i].text, 1.0);
        // For "3" the watch runs while the message is prepared; for the
        // others it restarts after.
        if (i > 0) t.reset();
        while (t.update() < kSteps[i].shown && !StopSignal::requested()) drawCountdownFrame(hud);
    }
}

void runFinalAnimation(int winner) {
    HudMessage* hud = HudMessage::getInstance();
    if (winner == OUTCOME_PLAYER_WINS) hud->addMessage("Winner !", 3.0);
    else hud->addMessage("Loser !", 3.0);
    Timer t;
    while (t.update() < 3.0 && !StopSignal::requested()) drawFinalFrame(hud, winner);
}

int SDL_main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    if (!initializeSDL()) return 1;
    StopSignal::install();
    if (!createWindow("Velmorak", false)) return 1;
    if (isExtensionSupported("GL_ARB_multitexture")) {
        FixedOutput::write(FixedOutput::kMultitexture);
    } else {
        FixedOutput::write(FixedOutput::kNoMultitexture);
    }
    StillScene::probe();
    initializeGL();
    Camera* camera = Camera::getInstance();
    camera->setScreenSize(1024, 768);
    camera->positionCamera(Vector3(0, 8, 13), Vector3(0, 0, 2), Vector3(0, 1, 0));
    int status = 0;
    try {
        renderLoop();
    } catch (int) {
        // A mesh or animation file that cannot be opened: its reader has
        // said which; end in order rather than with an uncaught exception.
        status = 1;
    }
    if (mainWindow) SDL_FreeSurface(mainWindow);
    SDL_Quit();
    return status;
}
