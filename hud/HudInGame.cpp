#include "HudInGame.h"

#include <iostream>
#include <limits>
#include <sstream>

namespace {

// time truncated towards zero. Values beyond int (and NaN) would make the
// conversion undefined, so they saturate (NaN reads 0).
int wholeSeconds(float time) {
    if (!(time == time)) return 0;
    if (time >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (time <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(time);
}

}  // namespace

HudInGame* HudInGame::getInstance() {
    static HudInGame instance;
    return &instance;
}

HudInGame::HudInGame()
    : _font(nullptr),
      _counterW(0),
      _counterH(0),
      _counterCoordinates(),
      _counterTexture(),
      _counterTopPosition(0.0),
      _counterLeftPosition(0.0) {
    _font = TTF_OpenFont("data/WAR2.TTF", 28);
    // The wording of this message is part of the game's fixed output.
    if (_font == nullptr) std::cerr << "Error loading font\n";
    _counterTopPosition = 723.0;
    _counterLeftPosition = 959.0;
    update(30.0f);
}

HudInGame::~HudInGame() {
    if (_font != nullptr) TTF_CloseFont(_font);
}

void HudInGame::update(float time) {
    if (_counterTexture[0] != 0) {
        glDeleteTextures(1, _counterTexture);
        _counterTexture[0] = 0;
    }
    std::ostringstream text;
    text << wholeSeconds(time);

    SDL_Surface* surface = renderText(_font, text.str());
    if (surface == nullptr) return;
    _counterW = surface->w;
    _counterH = surface->h;
    _counterTexture[0] = GLLoadTexture(surface, _counterCoordinates);
    SDL_FreeSurface(surface);
}

void HudInGame::draw() {
    if (_counterTexture[0] == 0) return;
    drawOverlayLabel(_counterTexture[0], _counterLeftPosition, _counterTopPosition, _counterW, _counterH,
                     _counterCoordinates);
}
