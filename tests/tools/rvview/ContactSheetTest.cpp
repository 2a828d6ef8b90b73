// The contact sheet: rvview renders each model headless into a PNG kept in
// the build folder (contact-sheet/), the character in each of its four
// animations at a few keyframes, the saucer and the arena. Each picture
// must show its model: a sensible share of it differs from the clear colour.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/common/Command.h"

namespace fs = std::filesystem;

namespace {

const std::string kAssets = VELMORAK_ASSET_DIR;
const std::string kSheet = CONTACT_SHEET_DIR;

struct Shot {
    const char* name;
    std::vector<std::string> args;
    double minShare, maxShare;  // of the frame covered by the model
};

std::vector<std::string> duke(int anim, int frame, int heading) {
    return {kAssets + "/mesh/Duke.rvm",      kAssets + "/mesh/Duke_Still.rva", kAssets + "/mesh/Duke_Walk.rva",
            kAssets + "/mesh/Duke_Dance.rva", kAssets + "/mesh/Duke_Cry.rva",  "--anim",
            std::to_string(anim),            "--frame",                       std::to_string(frame),
            "--heading",                     std::to_string(heading)};
}

// Reads an RGB PNG; false when it cannot.
bool readPng(const std::string& path, int& w, int& h, std::vector<unsigned char>& rgb) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    w = static_cast<int>(png_get_image_width(png, info));
    h = static_cast<int>(png_get_image_height(png, info));
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) longjmp(png_jmpbuf(png), 1);
    rgb.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) png_read_row(png, &rgb[static_cast<size_t>(y) * w * 3], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

class ContactSheet : public testing::TestWithParam<Shot> {};

}  // namespace

TEST_P(ContactSheet, ShowsTheModel) {
    const Shot& shot = GetParam();
    fs::create_directories(kSheet);
    const std::string png = kSheet + "/" + shot.name + ".png";
    fs::remove(png);
    std::vector<std::string> args = shot.args;
    for (const char* a : {"--size", "320x320", "--snapshot"}) args.push_back(a);
    args.push_back(png);
    const CommandResult r = runCommand(RVVIEW_PATH, args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The game's readers and texture manager have nothing to complain about.
    EXPECT_EQ(r.err, "");
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    ASSERT_TRUE(readPng(png, w, h, rgb)) << png;
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 320);
    // The clear colour is the corner pixel's; count everything else, and
    // keep track of where it lies.
    const unsigned char* clear = &rgb[0];
    long covered = 0, sumX = 0, sumY = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            if (std::abs(p[0] - clear[0]) + std::abs(p[1] - clear[1]) + std::abs(p[2] - clear[2]) > 12) {
                ++covered;
                sumX += x;
                sumY += y;
            }
        }
    const double share = static_cast<double>(covered) / (w * h);
    EXPECT_GT(share, shot.minShare) << png;
    EXPECT_LT(share, shot.maxShare) << png;
    if (covered > 0) {
        // Framed: the model's middle is near the picture's middle.
        EXPECT_NEAR(static_cast<double>(sumX) / covered, w / 2.0, w * 0.2) << png;
        EXPECT_NEAR(static_cast<double>(sumY) / covered, h / 2.0, h * 0.25) << png;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, ContactSheet,
    testing::Values(Shot{"duke-still-1", duke(0, 1, 0), 0.05, 0.5}, Shot{"duke-still-15", duke(0, 15, 30), 0.05, 0.5},
                    Shot{"duke-walk-1", duke(1, 1, 90), 0.05, 0.5}, Shot{"duke-walk-3", duke(1, 3, 90), 0.05, 0.5},
                    Shot{"duke-walk-5", duke(1, 5, 90), 0.05, 0.5}, Shot{"duke-walk-7", duke(1, 7, 90), 0.05, 0.5},
                    Shot{"duke-dance-1", duke(2, 1, 0), 0.05, 0.5}, Shot{"duke-dance-7", duke(2, 7, 0), 0.05, 0.5},
                    Shot{"duke-dance-13", duke(2, 13, -30), 0.05, 0.5}, Shot{"duke-cry-1", duke(3, 1, 0), 0.05, 0.5},
                    Shot{"duke-cry-5", duke(3, 5, 30), 0.05, 0.5}, Shot{"duke-cry-9", duke(3, 9, 90), 0.05, 0.5},
                    Shot{"spaceship", {kAssets + "/mesh/SpaceShip.rvm", "--pitch", "35"}, 0.08, 0.6},
                    Shot{"spaceship-game-view",
                         {kAssets + "/mesh/SpaceShip.rvm", "--game-view", "--pitch", "0"}, 0.01, 0.3},
                    Shot{"icecreamworld", {kAssets + "/mesh/IceCreamWorld.rvm", "--pitch", "30"}, 0.1, 0.8},
                    Shot{"icecreamworld-game-view", {kAssets + "/mesh/IceCreamWorld.rvm", "--game-view"}, 0.3, 0.98}),
    [](const testing::TestParamInfo<Shot>& p) {
        std::string n = p.param.name;
        for (char& c : n)
            if (c == '-') c = '_';
        return n;
    });
