/*
 * Writes small images for tests to load, as PNG through pngfile or as TGA assembled byte by byte.
 * Pixels are given as tightly packed rows, and solid() produces such a buffer in one colour. Each
 * writer first checks that the buffer covers width times height and returns false if it is too
 * short, before creating a file.
 */
#include "tests/support/ImageFiles.h"

#include <cstdio>

#include "tools/png/PngFile.h"

namespace imagefiles {

bool writePng(const std::string& path, int width, int height, int channels,
              const std::vector<unsigned char>& pixels) {
    // Only a short buffer is refused; extra bytes pass. A 2 x 2 RGB image needs 2 * 2 * 3 = 12
    // bytes.
    if (static_cast<long>(pixels.size()) < static_cast<long>(width) * height * channels) return false;
    pngfile::Pixels image;
    image.width = static_cast<unsigned>(width);
    image.height = static_cast<unsigned>(height);
    image.channels = static_cast<unsigned>(channels);
    image.data = pixels.data();
    std::string error;
    return pngfile::write(path, image, error);
}

bool writePalettePng(const std::string& path, int width, int height,
                     const std::vector<unsigned char>& indices,
                     const std::vector<unsigned char>& palette) {
    // There is one index byte per pixel here, so no channel count enters the size.
    if (static_cast<long>(indices.size()) < static_cast<long>(width) * height) return false;
    pngfile::Pixels image;
    image.width = static_cast<unsigned>(width);
    image.height = static_cast<unsigned>(height);
    image.data = indices.data();
    image.palette = &palette;
    std::string error;
    return pngfile::write(path, image, error);
}

bool writeTga(const std::string& path, int width, int height, int channels,
              const std::vector<unsigned char>& pixels) {
    if (static_cast<long>(pixels.size()) < static_cast<long>(width) * height * channels) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    unsigned char header[18] = {};
    header[2] = 2;  // uncompressed true colour
    // Sizes are stored low byte first: a width of 300 (0x012C) becomes 0x2C, 0x01. Two bytes limit
    // each side to 65535.
    header[12] = static_cast<unsigned char>(width & 0xFF);
    header[13] = static_cast<unsigned char>(width >> 8);
    header[14] = static_cast<unsigned char>(height & 0xFF);
    header[15] = static_cast<unsigned char>(height >> 8);
    header[16] = static_cast<unsigned char>(channels * 8);
    // The low bits give the number of alpha bits and 0x20 sets the row order, so RGBA yields 0x28
    // and RGB 0x20.
    header[17] = static_cast<unsigned char>((channels == 4 ? 8 : 0) | 0x20);  // top row first
    std::fwrite(header, 1, sizeof header, file);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        const unsigned char* p = &pixels[i * channels];
        // TGA stores blue first, so red and blue trade places. Three bytes are always read, so
        // channels must be 3 or 4; with 3, the filler 255 is not written.
        unsigned char bgra[4] = {p[2], p[1], p[0], channels == 4 ? p[3] : static_cast<unsigned char>(255)};
        std::fwrite(bgra, 1, static_cast<std::size_t>(channels), file);
    }
    // fclose flushes what is still buffered, so a failure at that point reaches the caller.
    return std::fclose(file) == 0;
}

std::vector<unsigned char> solid(int width, int height, std::vector<unsigned char> colour) {
    std::vector<unsigned char> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * colour.size());
    // The length of colour sets the channel count: 2 x 1 with {1, 2, 3} gives 1, 2, 3, 1, 2, 3.
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), colour.begin(), colour.end());
    return pixels;
}

}  // namespace imagefiles
