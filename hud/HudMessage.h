#ifndef VELMORAK_HUD_HUDMESSAGE_H
#define VELMORAK_HUD_HUDMESSAGE_H

#include <string>

#include <SDL_ttf.h>

#include "hud/Hud.h"
#include "app/Timer.h"

// One line of large green text (56-point "data/WAR2.TTF") centred on the
// screen for a given number of seconds of wall-clock time. A new message
// replaces the one on screen at once; an expired one simply stops showing.
class HudMessage : public Hud {
public:
    static HudMessage* getInstance();

    // Shows message for time seconds from now.
    void addMessage(std::string message, double time);
    void draw() override;  // the message, while its time lasts

protected:
    TTF_Font* _font;                 // the shared 56-point font (Hud::font); null if it did not open
    int _messageW;                   // rendered text width, pixels
    int _messageH;                   // rendered text height, pixels
    GLfloat _messageCoordinates[4];  // texture coordinates of the text
    GLuint _messageTexture[1];       // texture of the text; 0 = none
    double _messageTopPosition;      // lower edge, overlay units
    double _messageLeftPosition;     // left edge, overlay units
    Timer _timer;                    // time since the message was set
    double _timerLength;             // how long it shows, s; 0 before the first

private:
    HudMessage();
    ~HudMessage() override;
    HudMessage(const HudMessage&) = delete;
    HudMessage& operator=(const HudMessage&) = delete;
};

#endif
