/*
 * Holds one message at a time: addMessage() renders it to a texture, places it and restarts the
 * timer, and draw() shows it until the timer reaches the given length. A texture name of 0 means
 * there is nothing to show.
 */
#include "hud/HudMessage.h"

#include "app/SystemConfig.h"

HudMessage* HudMessage::getInstance() {
    static HudMessage instance;
    return &instance;
}

HudMessage::HudMessage()
    : _font(nullptr),
      _messageW(0),
      _messageH(0),
      _messageCoordinates(),
      _messageTexture(),
      _messageTopPosition(0.0),
      _messageLeftPosition(0.0),
      _timerLength(0.0) {
    _font = font(56);
    _timerLength = 0.0;
    _timer.reset();
}

HudMessage::~HudMessage() {}

void HudMessage::addMessage(std::string message, double time) {
    if (_messageTexture[0] != 0) {
        glDeleteTextures(1, _messageTexture);
        _messageTexture[0] = 0;
    }
    _timerLength = time;

    if (!makeLabel(_font, message, &_messageW, &_messageH, _messageCoordinates, &_messageTexture[0])) return;

    // Integer halves: the text is centred horizontally and its lower edge
    // lies half its height above the middle line.
    SystemConfig* screen = SystemConfig::getInstance();
    // With height 768 and text 61 high, this gives 384 + 30 = 414.
    _messageTopPosition = screen->getHeight() / 2 + _messageH / 2;
    _messageLeftPosition = screen->getWidth() / 2 - _messageW / 2;
    // Restarted last, so the time spent rendering the label does not shorten its display.
    _timer.reset();
}

void HudMessage::draw() {
    if (_timer.update() >= _timerLength || _messageTexture[0] == 0) return;
    drawOverlayLabel(_messageTexture[0], _messageLeftPosition, _messageTopPosition, _messageW, _messageH,
                     _messageCoordinates);
}
