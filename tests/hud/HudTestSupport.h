#ifndef VELMORAK_TESTS_HUD_HUDTESTSUPPORT_H
#define VELMORAK_TESTS_HUD_HUDTESTSUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "tests/support/GlWindowFixture.h"
#include "tests/support/ScratchDir.h"

// What the overlays need before their first use: a working directory with
// data/WAR2.TTF (or without, to see them cope), optionally a background
// picture for the menu, SDL_ttf started, and the window open.
class OverlayEnvironment : public ::testing::Environment {
public:
    OverlayEnvironment(bool withFont, bool withBackground)
        : _withFont(withFont), _withBackground(withBackground) {}
    void SetUp() override;
    void TearDown() override { _dir.reset(); }

private:
    bool _withFont;
    bool _withBackground;
    std::unique_ptr<ScratchDir> _dir;
};

namespace overlay {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The text rendered as the overlays render it (green, blended) from the
// test's own copy of the font at the given size.
SurfacePtr renderText(const std::string& text, int points);

// Axis-aligned bounds of everything caught in a feedback capture.
struct Bounds {
    float left, right, bottom, top;
    bool empty;
};
Bounds boundsOf(const std::vector<std::vector<glwindow::FeedbackVertex>>& polygons);

// Polygons with an area of at least one square unit.
std::vector<std::vector<glwindow::FeedbackVertex>> visible(
    const std::vector<std::vector<glwindow::FeedbackVertex>>& polygons);

// The framebuffer region (left, bottom) + size of text shows text in green
// over the given background colour, its first row at the top, blended by
// the text's alpha. Columns past the right edge of the screen are skipped.
void expectTextAt(GLenum buffer, int left, int bottom, SDL_Surface* text,
                  const unsigned char background[3]);

// Makes the tick source a counter that the test sets (milliseconds).
void setTicks(std::uint32_t ms);
void useRealClock();

}  // namespace overlay

#endif
