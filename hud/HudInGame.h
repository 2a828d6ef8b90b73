#ifndef VELMORAK_HUD_HUDINGAME_H
#define VELMORAK_HUD_HUDINGAME_H

#include <SDL_ttf.h>

#include "hud/Hud.h"

// The in-game counter: a whole number in green, 28-point "data/WAR2.TTF",
// its lower-left corner at (959, 723) of the overlay space. Reads 30 from
// the start; the world feeds it the seconds left once a second.
class HudInGame : public Hud {
public:
    static HudInGame* getInstance();

    virtual void update(float time);  // show time truncated towards zero
    void draw() override;             // the counter, if it has a texture

protected:
    TTF_Font* _font;                 // the shared 28-point font (Hud::font); null if it did not open
    int _counterW;                   // rendered text width, pixels
    int _counterH;                   // rendered text height, pixels
    GLfloat _counterCoordinates[4];  // texture coordinates of the text
    GLuint _counterTexture[1];       // texture of the text; 0 = none
    double _counterTopPosition;      // lower edge, overlay units: 723
    double _counterLeftPosition;     // left edge, overlay units: 959

private:
    HudInGame();
    ~HudInGame() override;
    HudInGame(const HudInGame&) = delete;
    HudInGame& operator=(const HudInGame&) = delete;
};

#endif
