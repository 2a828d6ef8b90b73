#ifndef VELMORAK_HUD_MAINMENU_H
#define VELMORAK_HUD_MAINMENU_H

#include <string>

#include <SDL_ttf.h>

#include "hud/Hud.h"

// The title screen: "Play" and "Quit" over a full-screen background. run()
// draws frames and reads key presses (Up, Down, Return, or a gamepad's
// buttons and D-pad standing for them) until Return, then answers whether
// to play; meanwhile the platform knows the menu is shown. The selected entry rocks about its centre
// between about -10 and +10 degrees at 40 degrees per second of frame time.
// All state (selection, angle, textures) carries over between visits.
class MainMenu : public Hud {
public:
    static MainMenu* getInstance();

    void draw() override;  // one complete frame, swapped, then the rocking step
    virtual bool run();    // true for "play", false for "quit" or a stop request

protected:
    void loadMenu();        // background texture and the two labels
    bool handleKeyPress();  // drain the event queue; true on Return

    TTF_Font* _font;              // the shared 56-point font (Hud::font); null if it did not open
    int _playW;                   // "Play" text width, pixels
    int _playH;                   // "Play" text height, pixels
    GLfloat _playCoordinates[4];  // its texture coordinates
    GLuint _playTexture[1];       // its texture
    double _playTopPosition;      // its lower edge, overlay units
    double _playLeftPosition;     // its left edge, overlay units
    int _quitW;                   // "Quit" text width, pixels
    int _quitH;                   // "Quit" text height, pixels
    GLfloat _quitCoordinates[4];  // its texture coordinates
    GLuint _quitTexture[1];       // its texture
    double _quitTopPosition;      // its lower edge, overlay units
    double _quitLeftPosition;     // its left edge, overlay units
    GLuint _backgroundTexture[1]; // texture of the background picture
    std::string _current;         // selected entry: "play" or "quit"
    GLfloat _rotateY;             // rocking angle of the selection, degrees
    bool _switchDirection;        // true while the angle decreases

private:
    MainMenu();
    ~MainMenu() override;
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;
};

#endif
