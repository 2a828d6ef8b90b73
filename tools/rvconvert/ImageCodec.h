#ifndef VELMORAK_TOOLS_RVCONVERT_IMAGECODEC_H
#define VELMORAK_TOOLS_RVCONVERT_IMAGECODEC_H

// Checks that an image file decodes, the whole of it, in one of the formats
// the game reads (PNG and JPEG through libpng and libjpeg, TGA and BMP read
// here); and writes the small PNG that draws a surface in one colour.
//
// The format is told by the bytes, except TGA, which has no signature and is
// taken as such when the name ends in ".tga", as the game's image loader
// does.

#include <cstdint>
#include <string>
#include <vector>

namespace rvconvert {

class ImageCodec {
public:
    // True when the bytes decode; otherwise false with a short reason
    // ("not a PNG, JPEG, TGA or BMP image", "PNG: CRC error" and the like).
    // The size is set on success.
    static bool check(const std::vector<std::uint8_t>& bytes, const std::string& name, std::string& reason,
                      unsigned* width = nullptr, unsigned* height = nullptr);

    // A PNG of width x height pixels, every one of them the colour (r, g, b).
    static std::vector<std::uint8_t> solidPng(std::uint8_t r, std::uint8_t g, std::uint8_t b, unsigned width = 4,
                                              unsigned height = 4);
};

}  // namespace rvconvert

#endif
