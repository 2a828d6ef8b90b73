/*
 * Sets up the process for overlay tests and checks what the overlays draw against text rendered
 * separately from the same font. The environment enters its scratch directory before anything
 * else, because the font and picture are addressed by relative paths. Tests then either capture
 * polygons and reduce them with visible and boundsOf, or draw for real and compare pixels through
 * renderText and expectTextAt. The clock functions share one counter, so a test can step time by
 * hand.
 */
#include "tests/hud/HudTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/Clock.h"
#include "tests/support/ImageFiles.h"

void OverlayEnvironment::SetUp() {
    _dir.reset(new ScratchDir());
    _dir->enter();
    if (_withFont) {
        ASSERT_TRUE(_dir->installFont()) << "no DejaVu font installed (fonts-dejavu-core)";
    }
    if (_withBackground) {
        _dir->makeDirs("images");
        ASSERT_TRUE(imagefiles::writePng("images/MainMenuBackground.png", 4, 4, 3,
                                         imagefiles::solid(4, 4, {255, 0, 0})));
    }
    std::string why;
    // A failed ASSERT returns from SetUp at once, so SDL_ttf is started only when the window is
    // open.
    ASSERT_TRUE(glwindow::open(&why)) << why;
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    // Registered before any overlay exists, so it runs after their
    // destructors have closed their fonts.
    std::atexit(TTF_Quit);
}

namespace overlay {

SurfacePtr renderText(const std::string& text, int points) {
    TTF_Font* font = TTF_OpenFont("data/WAR2.TTF", points);
    if (font == nullptr) return nullptr;
    const SDL_Color green = {0, 255, 0, 0};
    SurfacePtr surface(TTF_RenderText_Blended(font, text.c_str(), green));
    // The rendered surface holds its own pixels, so the font can be closed before the surface is
    // used. A failed rendering also ends here and returns null.
    TTF_CloseFont(font);
    return surface;
}

Bounds boundsOf(const std::vector<std::vector<glwindow::FeedbackVertex>>& polygons) {
    // The limits start inside out so that the first vertex replaces all four. Without vertices
    // they stay that way and empty stays true, so check empty before using them.
    Bounds b{1e9f, -1e9f, 1e9f, -1e9f, true};
    for (const auto& polygon : polygons) {
        for (const auto& v : polygon) {
            b.left = std::min(b.left, v.x);
            b.right = std::max(b.right, v.x);
            b.bottom = std::min(b.bottom, v.y);
            b.top = std::max(b.top, v.y);
            b.empty = false;
        }
    }
    return b;
}

std::vector<std::vector<glwindow::FeedbackVertex>> visible(
    const std::vector<std::vector<glwindow::FeedbackVertex>>& polygons) {
    std::vector<std::vector<glwindow::FeedbackVertex>> out;
    for (const auto& p : polygons) {
        double area = 0;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const auto& a = p[i];
            const auto& b = p[(i + 1) % p.size()];
            // Shoelace sum, giving twice the signed area. The corners (0,0), (2,0), (0,1) add up
            // to 2, so the area is 1 and the polygon is just kept. The sign follows the winding,
            // hence fabs below.
            area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
        if (std::fabs(area) / 2 >= 1.0) out.push_back(p);
    }
    return out;
}

void expectTextAt(GLenum buffer, int left, int bottom, SDL_Surface* text,
                  const unsigned char background[3]) {
    ASSERT_NE(text, nullptr);
    // The loop below copies four bytes for each pixel, so any other surface format must stop here.
    ASSERT_EQ(text->format->BytesPerPixel, 4);
    const int w = text->w;
    const int h = text->h;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h * 4));
    glFinish();
    glReadBuffer(buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(left, bottom, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glReadBuffer(GL_BACK);

    int mismatches = 0;
    int inked = 0;
    SDL_LockSurface(text);
    for (int j = 0; j < h; ++j) {          // surface row, top first
        // SDL stores the top row first, glReadPixels the bottom row first: with h = 10, surface
        // row 0 is compared with row 9.
        const int row = h - 1 - j;         // framebuffer row inside the region
        for (int i = 0; i < w && left + i < 1024; ++i) {
            Uint32 value;
            // Rows are stepped by pitch, which may exceed w * 4.
            std::memcpy(&value, static_cast<Uint8*>(text->pixels) + j * text->pitch + i * 4, 4);
            Uint8 r, g, b, a;
            SDL_GetRGBA(value, text->format, &r, &g, &b, &a);
            const double alpha = a / 255.0;
            const unsigned char* p = &pixels[static_cast<std::size_t>((row * w + i) * 4)];
            // Over red (255, 0, 0), green text with alpha 128 gives about (127, 128, 0).
            const double expected[3] = {background[0] * (1 - alpha) + r * alpha,
                                        background[1] * (1 - alpha) + g * alpha,
                                        background[2] * (1 - alpha) + b * alpha};
            for (int c = 0; c < 3; ++c) {
                // Differences of up to 3 levels pass as rounding. Only the first five mismatches
                // are printed, but all are counted for the check at the end.
                if (std::fabs(p[c] - expected[c]) > 3.0 && ++mismatches <= 5) {
                    ADD_FAILURE() << "pixel (" << left + i << ", " << bottom + row << ") channel " << c
                                  << " is " << int(p[c]) << ", expected " << expected[c];
                }
            }
            if (a > 128) ++inked;
        }
    }
    SDL_UnlockSurface(text);
    EXPECT_EQ(mismatches, 0);
    // Fully transparent text would match any plain background, so some pixels must be more than
    // half opaque.
    EXPECT_GT(inked, 0) << "the reference text has no ink";
}

namespace {
std::uint32_t g_ticks = 0;
std::uint32_t fakeTicks() { return g_ticks; }
}  // namespace

void setTicks(std::uint32_t ms) {
    g_ticks = ms;
    // The clock gets the function, not the value, so later calls only have to change g_ticks.
    Clock::setTickSource(fakeTicks);
}

void useRealClock() { Clock::setTickSource(nullptr); }

}  // namespace overlay
