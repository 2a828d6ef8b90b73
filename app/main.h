#ifndef VELMORAK_APP_MAIN_H
#define VELMORAK_APP_MAIN_H

// Program entry, video and OpenGL set-up, the outer loop and the match loop,
// the countdown and the final sequence.
//
// Start-up order (SDL_main): SDL and SDL_ttf, the stop-signal handlers, the
// window, the extension report, the fixed OpenGL state and projection, the
// camera; then renderLoop() runs menu -> countdown -> match -> final
// sequence until "Quit" is chosen or SIGINT or SIGTERM asks to stop, which
// every one of those loops notices within a frame.

#include <string>

#include <SDL.h>

#include "game/Outcome.h"

// Window and video state, shared by the set-up functions and SDL_main.
extern int videoFlags;           // SDL video-mode flags
extern SDL_Surface* mainWindow;  // the window surface, null until created
extern int g_width;              // window width, pixels (1024)
extern int g_height;             // window height, pixels (768)
extern int g_depth;              // colour depth and depth-buffer bits (24)

// Match states of the match loop (the value of `done`): the world's
// outcomes, and the two of the loop itself.
enum MatchState {
    MATCH_STOPPED = -2,    // a stop signal: no final sequence, and the game ends
    MATCH_ABANDONED = -1,  // Escape: no final sequence
    MATCH_RUNNING = 0,
    MATCH_PLAYER_WINS = OUTCOME_PLAYER_WINS,  // or a window-close request
    MATCH_SHIPS_WIN = OUTCOME_SHIPS_WIN,
};

int SDL_main(int argc, char** argv);  // 0 after "Quit" or a stop signal, 1 on set-up failure

bool initializeSDL();                                    // SDL video + joystick, GL attributes, SDL_ttf
bool createWindow(std::string windowName, bool fullscreen);  // the OpenGL window and its caption
bool toggleFullScreen();                                 // windowed <-> full screen
void initializeGL();                                     // fixed OpenGL state and projection
void resizeOpenGL();                                     // viewport and projection from g_width x g_height
bool isExtensionSupported(std::string ext);              // substring test on GL_EXTENSIONS, reported

void renderLoop();   // menu, countdown, match, final sequence, until "Quit" or a stop signal
int runMatch();      // one match loop from a freshly reset world; returns the final `done`
// One frame of the match's rules: measures the frame interval and plays it
// in steps (app/FrameRate.h), the world's update once per step until an
// outcome; returns that Outcome or OUTCOME_PLAYING.
int updateMatchFrame();
void beginMatchFrames();  // the next match frame measures from now
void renderScene();  // one match frame: clear, look, world, swap
void runCountdown();  // "3", "2", "1", "GO!!" on black, about 3.5 s
void runFinalAnimation(int winner);  // 3 s of the world's closing animation, "Winner !" for a player win

#endif
