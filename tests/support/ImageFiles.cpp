#include "tests/support/ImageFiles.h"

#include <cstdio>

#include <png.h>

namespace imagefiles {
namespace {

bool writePngRows(const std::string& path, int width, int height, int colorType,
                  const std::vector<unsigned char>& data, int rowBytes,
                  const std::vector<unsigned char>* palette) {
    if (static_cast<long>(data.size()) < static_cast<long>(rowBytes) * height) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    if (palette != nullptr) {
        for (std::size_t i = 0; i + 2 < palette->size(); i += 3) {
            colours.push_back(png_color{(*palette)[i], (*palette)[i + 1], (*palette)[i + 2]});
        }
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    }
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(data.data() + static_cast<std::size_t>(y) * rowBytes));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, int channels,
              const std::vector<unsigned char>& pixels) {
    const int type = channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    return writePngRows(path, width, height, type, pixels, width * channels, nullptr);
}

bool writePalettePng(const std::string& path, int width, int height,
                     const std::vector<unsigned char>& indices,
                     const std::vector<unsigned char>& palette) {
    return writePngRows(path, width, height, PNG_COLOR_TYPE_PALETTE, indices, width, &palette);
}

bool writeTga(const std::string& path, int width, int height, int channels,
              const std::vector<unsigned char>& pixels) {
    if (static_cast<long>(pixels.size()) < static_cast<long>(width) * height * channels) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    unsigned char header[18] = {};
    header[2] = 2;  // uncompressed true colour
    header[12] = static_cast<unsigned char>(width & 0xFF);
    header[13] = static_cast<unsigned char>(width >> 8);
    header[14] = static_cast<unsigned char>(height & 0xFF);
    header[15] = static_cast<unsigned char>(height >> 8);
    header[16] = static_cast<unsigned char>(channels * 8);
    header[17] = static_cast<unsigned char>((channels == 4 ? 8 : 0) | 0x20);  // top row first
    std::fwrite(header, 1, sizeof header, file);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        const unsigned char* p = &pixels[i * channels];
        unsigned char bgra[4] = {p[2], p[1], p[0], channels == 4 ? p[3] : static_cast<unsigned char>(255)};
        std::fwrite(bgra, 1, static_cast<std::size_t>(channels), file);
    }
    return std::fclose(file) == 0;
}

std::vector<unsigned char> solid(int width, int height, std::vector<unsigned char> colour) {
    std::vector<unsigned char> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * colour.size());
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), colour.begin(), colour.end());
    return pixels;
}

}  // namespace imagefiles
