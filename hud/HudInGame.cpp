/*
 * Turns a time into a texture of its whole seconds and draws that texture until the next update.
 * Text is rendered only in update(), so draw() merely places a quad. The constructor already calls
 * update(), so the first getInstance() needs a current OpenGL context.
 */
#include "hud/HudInGame.h"

#include <limits>
#include <sstream>

namespace {

// time truncated towards zero. Values beyond int (and NaN) would make the
// conversion undefined, so they saturate (NaN reads 0).
int wholeSeconds(float time) {
    if (!(time == time)) return 0;
    // The bound is 2^31 because a float cannot hold 2147483647 exactly.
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
    _font = font(28);
    _counterTopPosition = 723.0;
    _counterLeftPosition = 959.0;
    update(30.0f);
}

HudInGame::~HudInGame() {}

void HudInGame::update(float time) {
    // Zeroing the name keeps draw() from binding a deleted texture when makeLabel() fails.
    if (_counterTexture[0] != 0) {
        glDeleteTextures(1, _counterTexture);
        _counterTexture[0] = 0;
    }
    std::ostringstream text;
    text << wholeSeconds(time);

    makeLabel(_font, text.str(), &_counterW, &_counterH, _counterCoordinates, &_counterTexture[0]);
}

void HudInGame::draw() {
    if (_counterTexture[0] == 0) return;
    drawOverlayLabel(_counterTexture[0], _counterLeftPosition, _counterTopPosition, _counterW, _counterH,
                     _counterCoordinates);
}
