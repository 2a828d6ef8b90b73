#ifndef VELMORAK_TOOLS_RVCONVERT_IMAGECODEC_H
#define VELMORAK_TOOLS_RVCONVERT_IMAGECODEC_H

// Whether an image file is one the game can use, asked of the game's own
// loaders (PngImage for PNG files, SDL_image's IMG_Load for the others, as
// the texture manager calls them), and the small PNG that draws a surface in
// one colour.
//
// The format is told by the bytes, or else by the name's extension (TGA has
// no signature), as IMG_Load does for a file. An image larger than the game
// loads is refused by the size in its header before anything is decoded: a
// small file can claim a huge picture. So only the formats whose header
// gives the size plainly, as SDL_image reads it, are passed on: PNG, JPEG,
// TGA and BMP. (SDL_image's GIF reader crashes on an empty image and spins
// for minutes on some small broken files; PNM and PCX sizes it reads in
// ways of its own.)

#include <cstdint>
#include <string>
#include <vector>

namespace rvconvert {

class ImageCodec {
public:
    static constexpr std::uint32_t kMaxSide = 8192;  // pixels a side: the largest texture the game loads

    // True when the game can load the bytes; otherwise false with the reason
    // as the end of a sentence about the image ("does not decode: ...",
    // "is 20000 x 20000 pixels, more than ..."). The size is set on success.
    // maxSide bounds the size (the fuzz target keeps each decoding small).
    static bool check(const std::vector<std::uint8_t>& bytes, const std::string& name, std::string& reason,
                      unsigned* width = nullptr, unsigned* height = nullptr, std::uint32_t maxSide = kMaxSide);

    // A PNG of width x height pixels, every one of them the colour (r, g, b).
    static std::vector<std::uint8_t> solidPng(std::uint8_t r, std::uint8_t g, std::uint8_t b, unsigned width = 4,
                                              unsigned height = 4);
};

}  // namespace rvconvert

#endif
