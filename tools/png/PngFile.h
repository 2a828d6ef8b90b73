#ifndef VELMORAK_PNG_PNGFILE_H
#define VELMORAK_PNG_PNGFILE_H

// Writes 8-bit PNG images through libpng's simplified API, to a file or into
// memory: the one PNG writer of the asset generator, rvview's snapshots,
// rvconvert's colour images and the tests' fixtures.

#include <cstdint>
#include <string>
#include <vector>

namespace pngfile {

// What an image is written from. width x height pixels of `channels` bytes
// each, tightly packed: 3 (R, G, B) or 4 (R, G, B, A); or, with a palette of
// R, G, B triples (1 to 256 of them), one byte each, an index into it. Rows
// are given top row first, or bottom row first (OpenGL's order) with
// bottomUp.
struct Pixels {
    unsigned width = 0;
    unsigned height = 0;
    unsigned channels = 3;
    const std::uint8_t* data = nullptr;
    bool bottomUp = false;
    const std::vector<std::uint8_t>* palette = nullptr;
};

// Writes path; false, with one line naming the file and what went wrong in
// error, when it cannot (nothing is then left at path).
bool write(const std::string& path, const Pixels& pixels, std::string& error);

// The PNG file's bytes; false, with the reason in error, when the pixels
// cannot be written.
bool encode(const Pixels& pixels, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace pngfile

#endif
