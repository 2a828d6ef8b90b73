#ifndef VELMORAK_TESTS_IMAGEFILES_H
#define VELMORAK_TESTS_IMAGEFILES_H

#include <string>
#include <vector>

// Small image writers for test fixtures. Pixels are given top row first, as
// image files store them, tightly packed.
namespace imagefiles {

// 8-bit RGB (channels 3) or RGBA (channels 4) PNG.
bool writePng(const std::string& path, int width, int height, int channels,
              const std::vector<unsigned char>& pixels);

// 8-bit palette PNG: one index per pixel into palette (R, G, B triples).
bool writePalettePng(const std::string& path, int width, int height,
                     const std::vector<unsigned char>& indices,
                     const std::vector<unsigned char>& palette);

// Uncompressed true-colour TGA, 24 (channels 3) or 32 bits (channels 4).
bool writeTga(const std::string& path, int width, int height, int channels,
              const std::vector<unsigned char>& pixels);

// width x height pixels of one colour, channels bytes each.
std::vector<unsigned char> solid(int width, int height, std::vector<unsigned char> colour);

}  // namespace imagefiles

#endif
