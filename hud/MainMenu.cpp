/*
 * Runs the menu as its own loop: run() draws a frame, then drains the input, until an entry is
 * confirmed or a stop is requested. The key handler changes only the selected name, which draw()
 * compares with its entries to decide which label rocks and run() reads to form its answer. The
 * textures and label positions are made once, in the constructor, so OpenGL must be ready before
 * the first getInstance().
 */
#include "hud/MainMenu.h"

#include "camera/Camera.h"
#include "render/Frame.h"
#include "app/Gamepad.h"
#include "app/Platform.h"
#include "app/StopSignal.h"
#include "app/SystemConfig.h"
#include "render/Texture.h"
#include "app/AssetFiles.h"

MainMenu* MainMenu::getInstance() {
    static MainMenu instance;
    return &instance;
}

MainMenu::MainMenu()
    : _font(nullptr),
      _playW(0),
      _playH(0),
      _playCoordinates(),
      _playTexture(),
      _playTopPosition(0.0),
      _playLeftPosition(0.0),
      _quitW(0),
      _quitH(0),
      _quitCoordinates(),
      _quitTexture(),
      _quitTopPosition(0.0),
      _quitLeftPosition(0.0),
      _backgroundTexture(),
      _rotateY(0.0f),
      _switchDirection(false) {
    _font = font(56);
    // The selection is matched by text, so this spelling must agree with the names in draw(),
    // handleKeyPress() and run().
    _current = "play";
    _rotateY = 0.0f;
    _switchDirection = false;
    loadMenu();
}

MainMenu::~MainMenu() {}

// A label that cannot be made keeps texture 0 and zero width and height, so draw() gives it a quad
// without area.
void MainMenu::loadMenu() {
    const int width = SystemConfig::getInstance()->getWidth();
    const int height = SystemConfig::getInstance()->getHeight();
    _backgroundTexture[0] = Texture::getInstance()->createTexture(AssetFiles::kMenuBackground);

    // Both centred on two thirds of the width; "Quit" on the middle line,
    // "Play" one of its heights above it. Without "Play" there is no "Quit".
    if (!makeLabel(_font, "Play", &_playW, &_playH, _playCoordinates, &_playTexture[0])) return;
    _playTopPosition = height / 2 + _playH;
    // Dividing by 1.5 keeps the fraction while the half width is an integer: width 1024 and a text
    // 151 wide give 682.67 - 75 = 607.67.
    _playLeftPosition = width / 1.5 - _playW / 2;

    if (!makeLabel(_font, "Quit", &_quitW, &_quitH, _quitCoordinates, &_quitTexture[0])) return;
    _quitTopPosition = height / 2 - _quitH / 2;
    _quitLeftPosition = width / 1.5 - _quitW / 2;
}

void MainMenu::draw() {
    const int width = SystemConfig::getInstance()->getWidth();
    const int height = SystemConfig::getInstance()->getHeight();

    Frame::begin(Frame::MEASURE_INTERVAL);  // the interval also paces the rocking below
    start2DMode();
    glEnable(GL_TEXTURE_2D);

    glBindTexture(GL_TEXTURE_2D, _backgroundTexture[0]);
    // Drawn before blending is enabled, so the picture covers what lies beneath. Its corners run
    // counter-clockwise, which lets it pass back-face culling.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(static_cast<GLfloat>(width), 0.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(static_cast<GLfloat>(width), static_cast<GLfloat>(height), 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(0.0f, static_cast<GLfloat>(height), 0.0f);
    glEnd();

    // drawLabel() winds its strip clockwise, so culling would drop the labels. They also share z =
    // 0 with the background, where a depth test could reject them.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Each entry, rocked about its own centre when it is the selection.
    struct Entry {
        const char* name;
        GLuint texture;
        double left, bottom;
        int w, h;
        const GLfloat* coordinates;
    };
    const Entry entries[2] = {
        {"play", _playTexture[0], _playLeftPosition, _playTopPosition, _playW, _playH, _playCoordinates},
        {"quit", _quitTexture[0], _quitLeftPosition, _quitTopPosition, _quitW, _quitH, _quitCoordinates},
    };
    for (const Entry& entry : entries) {
        glBindTexture(GL_TEXTURE_2D, entry.texture);
        glPushMatrix();
        if (_current == entry.name) {
            const GLfloat cx = static_cast<GLfloat>(entry.left + entry.w / 2);
            const GLfloat cy = static_cast<GLfloat>(entry.bottom + entry.h / 2);
            // The last transform reaches the vertices first: the centre moves to the origin, the
            // label turns there, then it moves back. Without the pair it would swing about the
            // screen's lower-left corner.
            glTranslatef(cx, cy, 0.0f);
            glRotatef(_rotateY, 0.0f, 0.0f, 1.0f);
            glTranslatef(-cx, -cy, 0.0f);
        }
        drawLabel(entry.left, entry.bottom, entry.w, entry.h, entry.coordinates);
        glPopMatrix();
    }

    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    end2DMode();
    Frame::end();

    // The direction flips only once a limit is passed, so the angle overshoots by up to one step.
    // With an interval of 0.02 s the step is 0.8: the angle climbs 9.6, 10.4, then turns back to
    // 9.6.
    if (_rotateY > 10) _switchDirection = true;
    if (_rotateY < -10) _switchDirection = false;
    const double step = 40.0 * Camera::getInstance()->getCurrentFPS();
    if (_switchDirection) {
        _rotateY = static_cast<GLfloat>(_rotateY - step);
    } else {
        _rotateY = static_cast<GLfloat>(_rotateY + step);
    }
}

bool MainMenu::handleKeyPress() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // A gamepad's buttons and D-pad count as the keys they stand for.
        const SDLKey key = event.type == SDL_KEYDOWN ? event.key.keysym.sym
                                                     : Gamepad::keyFor(event, Gamepad::layout());
        switch (key) {
            case SDLK_UP:
                if (_current == "quit") _current = "play";
                break;
            case SDLK_DOWN:
                if (_current == "play") _current = "quit";
                break;
            case SDLK_RETURN:
                // Events still queued stay there for the next reader. Earlier ones in this call
                // have already counted, so Down followed by Return confirms "quit".
                return true;
            default:
                break;
        }
    }
    return false;
}

bool MainMenu::run() {
    Platform::menuShown(true);
    bool play = false;  // asked to stop: as if "Quit" had been chosen
    while (!StopSignal::requested()) {
        Gamepad::first();  // a pad that appeared since (in a browser, at its first press) sends events
        // Drawing comes before the input, so a choice is read only after the menu has been shown
        // at least once.
        draw();
        if (handleKeyPress()) {
            play = _current == "play";
            break;
        }
    }
    // Both ways out of the loop pass here, which keeps the two menuShown() calls paired.
    Platform::menuShown(false);
    return play;
}
