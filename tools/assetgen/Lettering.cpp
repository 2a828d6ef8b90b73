#include "tools/assetgen/Lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <vector>

bool Lettering::open(const std::string& fontFile, std::string& error) {
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        error = "FreeType could not start";
        return false;
    }
    _library = library;
    FT_Face face;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0) {
        error = fontFile + ": not a font FreeType can read";
        return false;
    }
    _face = face;
    return true;
}

Lettering::~Lettering() {
    if (_face) FT_Done_Face(static_cast<FT_Face>(_face));
    if (_library) FT_Done_FreeType(static_cast<FT_Library>(_library));
}

Image Lettering::render(const std::string& text, int pixelHeight, int margin) const {
    FT_Face face = static_cast<FT_Face>(_face);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight));
    struct Glyph {
        int x, y, w, h;
        std::vector<unsigned char> alpha;
    };
    std::vector<Glyph> glyphs;
    long penX = 0;
    FT_UInt previous = 0;
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (unsigned char ch : text) {
        const FT_UInt index = FT_Get_Char_Index(face, ch);
        if (previous && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k);
            penX += k.x;
        }
        previous = index;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        Glyph g;
        g.x = static_cast<int>(penX >> 6) + slot->bitmap_left;
        g.y = -slot->bitmap_top;  // baseline at y = 0, y down
        g.w = static_cast<int>(slot->bitmap.width);
        g.h = static_cast<int>(slot->bitmap.rows);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) g.alpha.push_back(slot->bitmap.buffer[y * slot->bitmap.pitch + x]);
        if (g.w > 0 && g.h > 0) {
            minX = std::min(minX, g.x);
            minY = std::min(minY, g.y);
            maxX = std::max(maxX, g.x + g.w);
            maxY = std::max(maxY, g.y + g.h);
        }
        penX += slot->advance.x;
        glyphs.push_back(std::move(g));
    }
    if (minX > maxX) return Image(1, 1, Rgba{1, 1, 1, 0});
    Image out(maxX - minX + 2 * margin, maxY - minY + 2 * margin, Rgba{1, 1, 1, 0});
    for (const Glyph& g : glyphs)
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                Rgba& p = out.at(g.x - minX + margin + x, g.y - minY + margin + y);
                p.a = std::min(1.0f, p.a + g.alpha[static_cast<size_t>(y) * g.w + x] / 255.0f);
            }
    return out;
}
