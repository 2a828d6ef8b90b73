#ifndef VELMORAK_ASSETGEN_LETTERING_H
#define VELMORAK_ASSETGEN_LETTERING_H

// Sets a line of text with FreeType into a coverage mask (alpha only, white),
// for the title picture.

#include <string>

#include "tools/assetgen/Image.h"

class Lettering {
public:
    // False (with a reason in error) when the font cannot be read.
    bool open(const std::string& fontFile, std::string& error);
    ~Lettering();

    // The text at the given pixel height, tightly cropped, with margin
    // pixels of empty space round it.
    Image render(const std::string& text, int pixelHeight, int margin) const;

private:
    void* _library = nullptr;  // FT_Library
    void* _face = nullptr;     // FT_Face
};

#endif
