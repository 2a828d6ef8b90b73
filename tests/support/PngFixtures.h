#ifndef VELMORAK_TESTS_PNGFIXTURES_H
#define VELMORAK_TESTS_PNGFIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

// PNG files of every kind, and broken ones, built in memory for the tests
// of the PNG reader and of those who use it.
namespace pngfixtures {

using Bytes = std::vector<std::uint8_t>;

// A PNG written by libpng's full writer. Samples are made up, different
// enough to show a swapped channel or row; the first pixel of a grey or RGB
// image is the colour that a colour key names: (1, 2, 3), grey 1.
struct Kind {
    int colourType = 2;      // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    int bitDepth = 8;        // 1, 2, 4, 8 or 16, as the colour type allows
    bool interlaced = false; // Adam7
    // tRNS: for a palette, the alpha of each entry from the first (shorter
    // than the palette leaves the rest opaque); for grey and RGB, any
    // non-empty list adds the colour key.
    std::vector<std::uint8_t> transparency;
    std::uint32_t gamma = 0;  // gAMA in units of 1/100000; 0 for none
    unsigned width = 7;
    unsigned height = 5;
};
Bytes write(const Kind& kind);

// One chunk: length, type, data and its CRC.
Bytes chunk(const std::string& type, const Bytes& data);

// The signature followed by the given chunks.
Bytes file(const std::vector<Bytes>& chunks);

// The chunks of a PNG in file order, each whole (length to CRC).
std::vector<Bytes> chunksOf(const Bytes& png);

// A 4 x 4 RGB image that SDL_image 1.2's PNG reader, which ignores a short
// read, kept reading for ever: every chunk lies inside the file, but the
// image data stops half way, in an empty IDAT chunk where the file ends.
// Reading on from its stale buffer, libpng finds that empty IDAT again and
// again, its checksum always right.
Bytes spinningFile();

}  // namespace pngfixtures

#endif
