// Decoding SDL surfaces of every pixel layout into the tightly packed,
// bottom-row-first buffer that is uploaded to OpenGL. No window needed.
#include <cstdint>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "render/Texture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Checks Texture::decodeImage and Texture::componentsOf on surfaces built in memory. makeSurface
// allocates one of four pixel layouts, putPixel stores raw pixel values in it, and the tests
// compare the decoded bytes with values worked out by hand. Each surface is owned by a SurfacePtr,
// so a failed ASSERT that leaves a test early still frees it.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A little-endian byte layout R, G, B[, A] in memory.
SurfacePtr makeSurface(int w, int h, int bits) {
    switch (bits) {
        case 32:
            // The only layout with an alpha mask, hence the only one expected to decode to four
            // components.
            return SurfacePtr(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x000000FF, 0x0000FF00,
                                                   0x00FF0000, 0xFF000000));
        case 24:
            return SurfacePtr(
                SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0));
        case 16:  // RGB 565
            return SurfacePtr(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0));
        default:
            // Any other depth falls through to an 8-bit palette surface, whose colours the caller
            // must fill in.
            return SurfacePtr(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0));
    }
}

// Takes a value already in the surface's own format and stores it low byte first, which is what
// puts red at p[0] under the 24-bit mask 0x0000FF. Rows are stepped by pitch because they may be
// padded. Nothing checks x and y, so they must lie inside the surface.
void putPixel(SDL_Surface* s, int x, int y, Uint32 value) {
    Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    for (int b = 0; b < s->format->BytesPerPixel; ++b) p[b] = static_cast<Uint8>(value >> (8 * b));
}

}  // namespace

TEST(TextureDecode, RgbImageStartsWithItsBottomLeftPixel) {
    // Top row: green, blue; bottom row: red, white.
    SurfacePtr s = makeSurface(2, 2, 24);
    ASSERT_TRUE(s);
    putPixel(s.get(), 0, 0, SDL_MapRGB(s->format, 0, 255, 0));
    putPixel(s.get(), 1, 0, SDL_MapRGB(s->format, 0, 0, 255));
    putPixel(s.get(), 0, 1, SDL_MapRGB(s->format, 255, 0, 0));
    putPixel(s.get(), 1, 1, SDL_MapRGB(s->format, 255, 255, 255));

    Bytes pixels;
    ASSERT_TRUE(Texture::decodeImage(s.get(), pixels));
    EXPECT_EQ(Texture::componentsOf(s.get()), 3);
    // The first six bytes are the bottom row, red then white; the last six are the top row, green
    // then blue.
    const Bytes expected = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF};
    EXPECT_EQ(pixels, expected);
}

TEST(TextureDecode, EveryPixelLayoutGivesTheSameColours) {
    struct Case {
        const char* name;
        int bits;
        int components;
    };
    const Case cases[] = {{"32-bit with alpha", 32, 4}, {"24-bit", 24, 3}, {"16-bit 565", 16, 3},
                          {"8-bit palette", 8, 3}};
    // Full and empty channels survive 5/6/5 bits exactly, so every layout
    // must agree; each pixel mixes them differently to catch swapped channels.
    const Uint8 colours[3][3] = {{0xFF, 0x00, 0x00}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0x00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfacePtr s = makeSurface(3, 1, c.bits);
        ASSERT_TRUE(s);
        // Pixels here are palette indices, so colour x goes into entry x and pixel x simply stores
        // x.
        if (c.bits == 8) {
            SDL_Palette* palette = s->format->palette;
            ASSERT_NE(palette, nullptr);
            ASSERT_GE(palette->ncolors, 3);
            for (int i = 0; i < 3; ++i) palette->colors[i] = SDL_Color{colours[i][0], colours[i][1], colours[i][2], 0};
            for (int x = 0; x < 3; ++x) putPixel(s.get(), x, 0, static_cast<Uint32>(x));
        } else {
            for (int x = 0; x < 3; ++x) {
                // Gives 0x40, 0x80 and 0xC0, a different alpha for each pixel; layouts without an
                // alpha mask drop it.
                const Uint8 alpha = static_cast<Uint8>(0x40 * (x + 1));
                putPixel(s.get(), x, 0,
                         SDL_MapRGBA(s->format, colours[x][0], colours[x][1], colours[x][2], alpha));
            }
        }
        Bytes pixels;
        ASSERT_TRUE(Texture::decodeImage(s.get(), pixels));
        ASSERT_EQ(Texture::componentsOf(s.get()), c.components);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(3 * c.components));
        for (int x = 0; x < 3; ++x) {
            const unsigned char* p = &pixels[static_cast<std::size_t>(x * c.components)];
            EXPECT_EQ(p[0], colours[x][0]) << "pixel " << x;
            EXPECT_EQ(p[1], colours[x][1]) << "pixel " << x;
            EXPECT_EQ(p[2], colours[x][2]) << "pixel " << x;
            if (c.components == 4) {
                EXPECT_EQ(p[3], 0x40 * (x + 1)) << "pixel " << x;
            }
        }
    }
}

TEST(TextureDecode, PaddedRowsComeOutTightlyPacked) {
    // 3 x 5 at 24 bits: 9 bytes of pixels in a row of 12 (the pitch).
    SurfacePtr s = makeSurface(3, 5, 24);
    ASSERT_TRUE(s);
    ASSERT_GT(s->pitch, 9);
    for (int y = 0; y < 5; ++y) {
        // The largest values, 160 and 200, fit in a byte, and no two pixels share a colour, so a
        // misplaced one shows.
        for (int x = 0; x < 3; ++x) putPixel(s.get(), x, y, SDL_MapRGB(s->format, x * 80, y * 50, 7));
    }

    Bytes pixels;
    ASSERT_TRUE(Texture::decodeImage(s.get(), pixels));
    // Five rows of 9 bytes; keeping the padding would give 60.
    ASSERT_EQ(pixels.size(), 45u);
    for (int row = 0; row < 5; ++row) {
        const int y = 4 - row;  // bottom row first
        for (int x = 0; x < 3; ++x) {
            // For row 1, x 2 the offset is (3 + 2) * 3 = 15, which must hold source row 3: 160,
            // 150, 7.
            const unsigned char* p = &pixels[static_cast<std::size_t>((row * 3 + x) * 3)];
            EXPECT_EQ(p[0], x * 80);
            EXPECT_EQ(p[1], y * 50);
            EXPECT_EQ(p[2], 7);
        }
    }
}

TEST(TextureDecode, BufferTooLargeToAllocateIsRefused) {
    // The surface claims far more pixels than memory (or a size_t) can hold;
    // decoding must refuse before touching them.
    SurfacePtr s = makeSurface(1, 1, 32);
    ASSERT_TRUE(s);
    const int w = s->w;
    const int h = s->h;
    s->w = 0x7FFFFFFF;
    s->h = 0x7FFFFFFF;
    // Starts non-empty so that the final check shows a refusal clears the buffer.
    Bytes pixels = {1, 2, 3};
    const bool decoded = Texture::decodeImage(s.get(), pixels);
    // The true size goes back before any expectation runs and before the surface is freed.
    s->w = w;
    s->h = h;
    EXPECT_FALSE(decoded);
    EXPECT_TRUE(pixels.empty());
}
