#ifndef VELMORAK_RENDER_PNGIMAGE_H
#define VELMORAK_RENDER_PNGIMAGE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// A PNG image decoded from memory with libpng into the game's texture
// layout: 8 bits per component, rows tightly packed, bottom row first
// (OpenGL's t = 0). The one PNG reader of the game's texture manager and of
// rvconvert's check of what the game can load.
//
// The pixels are those SDL_image 1.2 gave the texture manager, which kept
// libpng's samples as they are: 16-bit samples keep their high byte, grey
// of 1, 2 or 4 bits is scaled to 0..255, palettes are looked up, and gamma
// is never applied. There is an alpha channel when the file has one, or a
// palette whose transparency is more than a single fully transparent entry
// (that one, like the transparent colour of a grey or true-colour image, was
// a colour key the texture manager never used, so the colour shows).
//
// Unlike SDL_image, the reader stops at the end of the bytes: a file that
// ends early, a chunk whose checksum fails, or one that claims more bytes
// than are left is refused, never read on from stale data.
//
// The browser build has no libpng: there readFile() (web/PngImage.cpp) hands
// the file to Emscripten's SDL_image, which has the browser decode it (not
// SDL_image 1.2's reader), and decode() is not built.
class PngImage {
public:
    unsigned width = 0;                 // pixels
    unsigned height = 0;                // pixels
    int components = 0;                 // 3 (R, G, B) or 4 (R, G, B, A)
    std::vector<unsigned char> pixels;  // width * height * components bytes

    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

    // Whether the bytes begin with the PNG signature.
    static bool hasSignature(const unsigned char* data, std::size_t size) {
        return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
    }

    // Whether the file at path begins with the PNG signature; false when it
    // cannot be read.
    static bool isPngFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        unsigned char head[sizeof kSignature] = {};
        in.read(reinterpret_cast<char*>(head), sizeof head);
        return in && hasSignature(head, sizeof head);
    }

    // Reads the file at path whole and decodes it, as decode() does; false
    // with the reason when it cannot be read either.
    static bool readFile(const std::string& path, std::uint32_t maxSide, PngImage& image, std::string& error);

    // Decodes the whole file, up to and including IEND. False, with image
    // emptied and a one-line reason in error ("IDAT: CRC error", "the file
    // ends inside a chunk", "9000 x 10 pixels, more than 8192 a side"), when
    // the bytes are not a complete PNG no larger than maxSide pixels a side,
    // or its pixels cannot be allocated.
    static bool decode(const unsigned char* data, std::size_t size, std::uint32_t maxSide, PngImage& image,
                       std::string& error);
};

#endif
