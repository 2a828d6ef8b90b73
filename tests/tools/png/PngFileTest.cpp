// The PNG writer against libpng's own reader: what is written reads back
// pixel for pixel, in the right row order, and a file that cannot be written
// is named and not left behind.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ScratchDir.h"
#include "tools/png/PngFile.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The file's pixels as RGBA, top row first, and its PNG colour type.
bool readRgba(const std::string& path, unsigned& width, unsigned& height, Bytes& rgba, int& colourType) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    width = image.width, height = image.height;
    colourType = (image.format & PNG_FORMAT_FLAG_COLORMAP) ? PNG_COLOR_TYPE_PALETTE
                 : (image.format & PNG_FORMAT_FLAG_ALPHA)  ? PNG_COLOR_TYPE_RGBA
                                                           : PNG_COLOR_TYPE_RGB;
    image.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

TEST(PngFile, WhatIsWrittenReadsBackPixelForPixel) {
    // 3 x 2 pixels, each case giving the RGBA a reader must see, top row first.
    const Bytes expected = {255, 0, 0, 255,   0, 255, 0, 255,   0, 0, 255, 255,
                            9, 8, 7, 255,     1, 2, 3, 255,     200, 100, 50, 255};
    const Bytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 8, 7, 1, 2, 3, 200, 100, 50};
    struct Case {
        const char* what;
        unsigned channels;
        Bytes data;
        bool bottomUp;
        bool withPalette;
        int colourType;
        Bytes rgba;
    };
    Bytes rgbaIn = expected;
    rgbaIn[7] = 10;  // one pixel partly transparent
    Bytes rgbaOut = rgbaIn;
    const Case cases[] = {
        {"rgb", 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 8, 7, 1, 2, 3, 200, 100, 50}, false, false, PNG_COLOR_TYPE_RGB,
         expected},
        {"rgb bottom row first", 3, {9, 8, 7, 1, 2, 3, 200, 100, 50, 255, 0, 0, 0, 255, 0, 0, 0, 255}, true, false,
         PNG_COLOR_TYPE_RGB, expected},
        {"rgba", 4, rgbaIn, false, false, PNG_COLOR_TYPE_RGBA, rgbaOut},
        {"palette", 1, {0, 1, 2, 3, 4, 5}, false, true, PNG_COLOR_TYPE_PALETTE, expected},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pngfile::Pixels pixels;
        pixels.width = 3;
        pixels.height = 2;
        pixels.channels = c.channels;
        pixels.data = c.data.data();
        pixels.bottomUp = c.bottomUp;
        pixels.palette = c.withPalette ? &palette : nullptr;
        const std::string path = dir / (std::string(c.what) + ".png");
        std::string error;
        ASSERT_TRUE(pngfile::write(path, pixels, error)) << error;
        unsigned w = 0, h = 0;
        int type = -1;
        Bytes rgba;
        ASSERT_TRUE(readRgba(path, w, h, rgba, type));
        EXPECT_EQ(w, 3u);
        EXPECT_EQ(h, 2u);
        EXPECT_EQ(type, c.colourType);
        EXPECT_EQ(rgba, c.rgba);

        // In memory, the same bytes as the file.
        Bytes encoded;
        ASSERT_TRUE(pngfile::encode(pixels, encoded, error)) << error;
        std::ifstream file(path, std::ios::binary);
        const Bytes written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(encoded, written);
    }
}

TEST(PngFile, WhatCannotBeWrittenIsNamedAndLeavesNoFile) {
    const Bytes rgb(3 * 2 * 3, 128);
    const Bytes tooLong(3 * 257, 1);
    struct Case {
        const char* what;
        const char* file;
        unsigned width, height, channels;
        const Bytes* palette;
        const char* says;  // in the error, after the file's name
    };
    const Case cases[] = {
        {"no such folder", "missing/x.png", 3, 2, 3, nullptr, ": cannot be written: "},
        {"two channels", "two.png", 3, 2, 2, nullptr, ": 2 channels; only 3 (RGB) and 4 (RGBA) are written"},
        {"no pixels", "empty.png", 0, 2, 3, nullptr, ": an image of 0 x 2 pixels"},
        {"too many colours", "colours.png", 3, 2, 1, &tooLong, ": 257 palette entries; a PNG holds 1 to 256"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pngfile::Pixels pixels;
        pixels.width = c.width;
        pixels.height = c.height;
        pixels.channels = c.channels;
        pixels.data = rgb.data();
        pixels.palette = c.palette;
        const std::string path = dir / c.file;
        std::string error;
        EXPECT_FALSE(pngfile::write(path, pixels, error));
        EXPECT_EQ(error.rfind(path + c.says, 0), 0u) << error;
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

}  // namespace
