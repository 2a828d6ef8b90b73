// The checks that keep broken images and broken glTF structure out: every
// image decodes before it is written, and a JSON error is named with its line.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>

#include <SDL_image.h>
#include <jpeglib.h>

#include <sys/stat.h>
#include <unistd.h>

#include "render/PngImage.h"
#include "tests/support/PngFixtures.h"
#include "tools/rvconvert/GltfCheck.h"
#include "tools/rvconvert/ImageFinder.h"
#include "tools/rvconvert/ImageCodec.h"
#include "tools/rvconvert/TextureExporter.h"
#include "tests/tools/rvconvert/ToolRun.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes jpeg(unsigned width, unsigned height) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width, info.image_height = height, info.input_components = 3, info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(width * 3, 128);
    while (info.next_scanline < height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

Bytes tga() { return bytesOf(tgaImage(1, 2, 3)); }

// A 2 x 2, 24-bit BMP.
Bytes bmp() {
    Bytes b = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
    b.resize(54, 0);
    b.resize(54 + 2 * 8, 200);  // two rows of 6 bytes padded to 8
    return b;
}

Bytes cut(Bytes b, std::size_t keep) {
    b.resize(std::min(keep, b.size()));
    return b;
}

Bytes flipped(Bytes b, std::size_t at) {
    b.at(at) ^= 0x5A;
    return b;
}

// A run-length TGA whose one packet says 4 pixels of (1, 2, 3); the count
// byte makes it cover more than there are.
Bytes rleTga(unsigned char packet) {
    Bytes b = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x20};
    for (unsigned char v : {packet, std::uint8_t(3), std::uint8_t(2), std::uint8_t(1)}) b.push_back(v);
    return b;
}

// A copy with the size its header gives changed: width and height at the
// given byte offsets, of 2 or 4 bytes, big- or little-endian.
Bytes resized(Bytes b, std::size_t at, unsigned bytes, bool bigEndian, std::uint32_t width, std::uint32_t height) {
    for (auto [offset, value] : {std::pair<std::size_t, std::uint32_t>{at, width}, {at + bytes, height}})
        for (unsigned k = 0; k < bytes; ++k)
            b.at(offset + k) = static_cast<std::uint8_t>(value >> (8 * (bigEndian ? bytes - 1 - k : k)));
    return b;
}

// Where a JPEG's start-of-frame segment gives its height (then its width).
std::size_t jpegSizeAt(const Bytes& b) {
    for (std::size_t at = 2; at + 4 < b.size(); at += 2 + ((b[at + 2] << 8) | b[at + 3]))
        if (b[at + 1] == 0xC0) return at + 5;
    return 0;
}

// Whether the game's texture manager would load the bytes as a file of
// this name: the very calls it makes, PngImage's for a PNG, IMG_Load's for
// the rest.
bool gameLoads(const Bytes& bytes, const std::string& name) {
    ScratchDir dir;
    writeText(dir / name, std::string(bytes.begin(), bytes.end()));
    if (PngImage::isPngFile(dir / name)) {
        PngImage image;
        std::string error;
        return PngImage::readFile(dir / name, rvconvert::ImageCodec::kMaxSide, image, error);
    }
    SDL_Surface* image = IMG_Load((dir / name).c_str());
    if (image) SDL_FreeSurface(image);
    return image != nullptr;
}

struct ImageCase {
    const char* name;
    std::function<Bytes()> bytes;
    const char* fileName;
    bool usable;
    const char* reason;  // the start of the reason when it is not; "" to leave it to SDL_image
};

class ImageCodecCheck : public testing::TestWithParam<ImageCase> {};

// The check's verdict is the game's own: an image passes exactly when the
// texture manager's IMG_Load reads it, except one refused by its header
// before anything is decoded (too large, no pixels, a format whose size the
// header does not plainly give).
TEST_P(ImageCodecCheck, AgreesWithTheGamesLoader) {
    const ImageCase& c = GetParam();
    const Bytes bytes = c.bytes();
    std::string reason;
    unsigned width = 0, height = 0;
    const bool usable = rvconvert::ImageCodec::check(bytes, c.fileName, reason, &width, &height);
    EXPECT_EQ(usable, c.usable) << reason;
    // Refused before the loader is asked: too large, no pixels, or a format not passed on.
    const bool refusedFirst = reason.find("a side that the game loads") != std::string::npos ||
                              reason.find(": no picture") != std::string::npos ||
                              reason.rfind("does not decode: not a PNG", 0) == 0;
    if (!refusedFirst && !bytes.empty()) {
        EXPECT_EQ(usable, gameLoads(bytes, c.fileName));
    }
    if (usable) {
        EXPECT_GT(width, 0u);
        EXPECT_GT(height, 0u);
    } else {
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
    }
}

const char* const kTooLarge = "is 20000 x 20000 pixels, more than the 8192 a side that the game loads";

INSTANTIATE_TEST_SUITE_P(
    Table, ImageCodecCheck,
    testing::Values(
        ImageCase{"Png", [] { return rvconvert::ImageCodec::solidPng(1, 2, 3); }, "a.png", true, ""},
        ImageCase{"PngNamedJpg", [] { return rvconvert::ImageCodec::solidPng(1, 2, 3); }, "a.jpg", true, ""},
        ImageCase{"PngCut", [] { return cut(rvconvert::ImageCodec::solidPng(1, 2, 3), 50); }, "a.png", false, ""},
        ImageCase{"PngDamagedHeader", [] { return flipped(rvconvert::ImageCodec::solidPng(1, 2, 3), 20); }, "a.png",
                  false, ""},
        ImageCase{"PngThatKeptTheOldReaderReading", [] { return pngfixtures::spinningFile(); }, "a.png", false,
                  "does not decode: the file ends early"},
        ImageCase{"PngTooLarge",
                  [] { return resized(rvconvert::ImageCodec::solidPng(1, 2, 3), 16, 4, true, 20000, 20000); }, "a.png",
                  false, kTooLarge},
        ImageCase{"PngAtTheLimit", [] { return rvconvert::ImageCodec::solidPng(1, 2, 3, 8192, 1); }, "a.png", true, ""},
        ImageCase{"Jpeg", [] { return jpeg(16, 8); }, "a.jpg", true, ""},
        ImageCase{"JpegCut", [] { return cut(jpeg(64, 64), 300); }, "a.jpg", false, ""},
        ImageCase{"JpegSignatureOnly", [] { return Bytes{0xFF, 0xD8, 0xFF}; }, "a.jpg", false, ""},
        ImageCase{"JpegTooLarge",
                  [] {
                      const Bytes b = jpeg(16, 8);
                      return resized(b, jpegSizeAt(b), 2, true, 20000, 20000);
                  },
                  "a.jpg", false, kTooLarge},
        ImageCase{"Tga", [] { return tga(); }, "a.tga", true, ""},
        ImageCase{"TgaByItsNameOnly", [] { return tga(); }, "a.png", false, ""},
        ImageCase{"TgaUpperCaseName", [] { return tga(); }, "a.TGA", true, ""},
        ImageCase{"TgaRunLength", [] { return rleTga(0x80 | 3); }, "a.tga", true, ""},
        ImageCase{"TgaUnknownType", [] { Bytes b = tga(); b[2] = 7; return b; }, "a.tga", false, ""},
        ImageCase{"TgaTooLarge", [] { return resized(tga(), 12, 2, false, 20000, 20000); }, "a.tga", false, kTooLarge},
        ImageCase{"Bmp", [] { return bmp(); }, "a.bmp", true, ""},
        ImageCase{"BmpCut", [] { return cut(bmp(), 20); }, "a.bmp", false, ""},
        ImageCase{"BmpTooLarge", [] { return resized(bmp(), 18, 4, false, 20000, 20000); }, "a.bmp", false, kTooLarge},
        ImageCase{"BmpWithNoPixels", [] { return resized(bmp(), 18, 4, false, 0, 2); }, "a.bmp", false,
                  "is 0 x 2 pixels: no picture"},
        ImageCase{"PnmIsNotPassedOn", [] { return bytesOf("P6\n2 1\n255\nabcdef"); }, "a.ppm", false,
                  "does not decode: not a PNG"},
        // SDL_image reads PNM and PCX sizes in ways of its own, and its GIF
        // reader crashes on an empty image: they are not passed on.
        ImageCase{"GifIsNotPassedOn",
                  [] {
                      Bytes b = bytesOf("GIF89a");
                      for (int v : {1, 0, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0}) b.push_back(v);
                      return b;
                  },
                  "a.gif", false, "does not decode: not a PNG"},
        ImageCase{"IconsAreNotPassedOn", [] { return Bytes{0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0}; }, "a.ico",
                  false, "does not decode: not a PNG"},
        ImageCase{"Empty", [] { return Bytes{}; }, "a.png", false, "is empty"},
        ImageCase{"Text", [] { return bytesOf("not an image"); }, "a.png", false,
                  "does not decode: not a PNG, JPEG, TGA or BMP image"}),
    [](const testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

TEST(ImageCodec, TheColourImageHoldsItsColour) {
    const Bytes png = rvconvert::ImageCodec::solidPng(255, 128, 0);
    std::string reason;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(rvconvert::ImageCodec::check(png, "c.png", reason, &width, &height)) << reason;
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(height, 4u);
    EXPECT_EQ(rvconvert::TextureExporter::colourImageName("Hero man", {255, 128, 0}), "Hero_man_colour_ff8000.png");
}

// A PNG whose chunk claims more bytes than the file holds is refused by the
// decoder, which stops at the end of the bytes (a 50-byte file with a 16 MiB
// sRGB chunk, found by fuzzing, once kept SDL_image busy for seconds).
TEST(ImageCodec, APngWhoseChunkRunsPastTheEndIsRefused) {
    Bytes png = rvconvert::ImageCodec::solidPng(10, 20, 30);
    std::string reason;
    ASSERT_TRUE(rvconvert::ImageCodec::check(png, "c.png", reason, nullptr, nullptr)) << reason;
    // The first chunk after IHDR claims 16 MiB more than it holds.
    const std::size_t at = 8 + 12 + 13;
    png[at] = static_cast<std::uint8_t>(png[at] + 1);
    EXPECT_FALSE(rvconvert::ImageCodec::check(png, "c.png", reason, nullptr, nullptr));
    EXPECT_EQ(reason, "does not decode: the file ends early");
}

// Every pixel, as the game's loader decodes it, is the colour asked for,
// at the size asked for.
TEST(ImageCodec, EveryPixelOfTheColourImageDecodesToItsColour) {
    struct Swatch {
        std::uint8_t r, g, b;
        unsigned width, height;
    };
    for (const Swatch& s : {Swatch{255, 128, 0, 4, 4}, Swatch{0, 0, 0, 1, 1}, Swatch{10, 20, 30, 3, 2},
                            Swatch{255, 255, 255, 7, 5}}) {
        SCOPED_TRACE(testing::Message() << int(s.r) << "," << int(s.g) << "," << int(s.b) << " " << s.width << "x"
                                        << s.height);
        const Bytes png = rvconvert::ImageCodec::solidPng(s.r, s.g, s.b, s.width, s.height);
        ASSERT_FALSE(png.empty());
        PngImage image;
        std::string error;
        ASSERT_TRUE(PngImage::decode(png.data(), png.size(), rvconvert::ImageCodec::kMaxSide, image, error)) << error;
        EXPECT_EQ(image.width, s.width);
        EXPECT_EQ(image.height, s.height);
        ASSERT_EQ(image.components, 3);
        unsigned wrong = 0;
        for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3)
            if (image.pixels[i] != s.r || image.pixels[i + 1] != s.g || image.pixels[i + 2] != s.b) ++wrong;
        EXPECT_EQ(wrong, 0u);
    }
}

struct JsonCase {
    const char* name;
    const char* text;
    const char* error;  // "" when it reads
};

class GltfJsonSyntax : public testing::TestWithParam<JsonCase> {};

TEST_P(GltfJsonSyntax, ErrorsNameTheirLineAndColumn) {
    std::string error;
    std::vector<std::uint8_t> fixed;
    const bool ok = rvconvert::GltfCheck::check(bytesOf(GetParam().text), error, fixed);
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(ok, std::string(GetParam().error).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, GltfJsonSyntax,
    testing::Values(
        JsonCase{"Good", "{\"a\": [1, -2.5e3, true, false, null, \"x\\\"y\\u00e9\"], \"b\": {}}", ""},
        JsonCase{"ByteOrderMark", "\xEF\xBB\xBF{\"asset\": {}}", ""},
        JsonCase{"TrailingComma", "{\n\"a\": [1,\n2,\n]\n}",
                 "JSON syntax error, line 4, column 1: "
                 "while parsing value - unexpected ']'; expected '[', '{', or a literal"},
        JsonCase{"MissingComma", "{\"a\": 1\n \"b\": 2}",
                 "JSON syntax error, line 2, column 4: "
                 "while parsing object - unexpected string literal; expected '}'"},
        JsonCase{"NaN", "[\n1,\nNaN]",
                 "JSON syntax error, line 3, column 1: "
                 "while parsing value - invalid literal; last read: '1,<U+000A>N'"},
        JsonCase{"MinusInfinity", "[-Infinity]",
                 "JSON syntax error, line 1, column 3: "
                 "while parsing value - invalid number; expected digit after '-'; last read: '-I'"},
        JsonCase{"TooLargeForADouble", "[1e400]", "JSON syntax error: number overflow parsing '1e400'"},
        JsonCase{"UnquotedName", "{\n\n  asset: 1}",
                 "JSON syntax error, line 3, column 3: "
                 "while parsing object key - invalid literal; last read: '{<U+000A><U+000A>  a'; expected string literal"},
        JsonCase{"OpenString", "{\"a\": \"b}",
                 "JSON syntax error, line 1, column 10: "
                 "while parsing value - invalid string: missing closing quote; last read: '\"b}'"},
        JsonCase{"Cut", "{\"a\": [1, 2",
                 "JSON syntax error, line 1, column 12: "
                 "while parsing array - unexpected end of input; expected ']'"},
        JsonCase{"Comment", "{} // done",
                 "JSON syntax error, line 1, column 4: "
                 "while parsing value - invalid literal; last read: '{} /'; expected end of input"},
        JsonCase{"LeadingZero", "[01]",
                 "JSON syntax error, line 1, column 3: "
                 "while parsing array - unexpected number literal; expected ']'"},
        JsonCase{"BadEscape", "[\"\\x\"]",
                 "JSON syntax error, line 1, column 4: "
                 "while parsing value - invalid string: forbidden character after backslash; last read: '\"\\x'"},
        JsonCase{"NotUtf8", "[\"\xC3\x28\"]",
                 "JSON syntax error, line 1, column 4: "
                 "while parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\xC3('"},
        JsonCase{"Empty", "", "JSON syntax error, line 1, column 1: while parsing value - unexpected end of input; expected '[', '{', or a literal"}),
    [](const testing::TestParamInfo<JsonCase>& info) { return std::string(info.param.name); });

TEST(GltfJsonSyntax, DeepNestingIsAnErrorNotACrash) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::string error;
    std::vector<std::uint8_t> fixed;
    EXPECT_FALSE(rvconvert::GltfCheck::check(bytesOf(deep), error, fixed));
    EXPECT_EQ(error, "JSON syntax error: nested more than 512 levels deep");
}

// The fixed copy, read back as the importer will read it.
nlohmann::ordered_json fixedDocument(const std::string& text) {
    std::string error;
    std::vector<std::uint8_t> fixed;
    EXPECT_TRUE(rvconvert::GltfCheck::check(bytesOf(text), error, fixed)) << error;
    return nlohmann::ordered_json::parse(fixed.begin(), fixed.end());
}

TEST(GltfCheck, SkinsWithoutBindMatricesGetIdentityOnesAndOthersAreLeftAlone) {
    const nlohmann::ordered_json doc = fixedDocument(
        R"({"asset":{"version":"2.0"},"skins":[{"joints":[0,1]},{"joints":[1],"inverseBindMatrices":0}],
        "accessors":[{"bufferView":0,"componentType":5126,"count":1,"type":"MAT4"}],
        "bufferViews":[{"buffer":0,"byteLength":64}],"buffers":[{"byteLength":64,"uri":"b.bin"}]})");
    EXPECT_EQ(doc["skins"][0]["inverseBindMatrices"], 1);
    EXPECT_EQ(doc["skins"][1]["inverseBindMatrices"], 0);
    const nlohmann::ordered_json& accessor = doc["accessors"].at(1);
    EXPECT_EQ(accessor["count"], 2);
    EXPECT_EQ(accessor["type"], "MAT4");
    const nlohmann::ordered_json& view = doc["bufferViews"].at(accessor["bufferView"].get<std::size_t>());
    EXPECT_EQ(view["buffer"], 1);
    EXPECT_EQ(view["byteLength"], 128);
    // Two identity matrices: 1 0 0 0 / 0 1 0 0 / ... as little-endian floats.
    const std::string uri = doc["buffers"].at(1)["uri"];
    EXPECT_EQ(uri.substr(0, 37), "data:application/octet-stream;base64,");
    EXPECT_EQ(uri.substr(37, 24), "AACAPwAAAAAAAAAAAAAAAAAA");
    // Members keep their order.
    EXPECT_EQ(doc.begin().key(), "asset");

    // A file that needs nothing is imported as it is.
    const std::string plain = R"({"asset":{"version":"2.0"},"skins":[{"joints":[0],"inverseBindMatrices":0}]})";
    std::string error;
    std::vector<std::uint8_t> fixed;
    ASSERT_TRUE(rvconvert::GltfCheck::check(bytesOf(plain), error, fixed)) << error;
    EXPECT_TRUE(fixed.empty());
}

// Skins added before the arrays they need exist, and several skins at
// once: each gets its own accessor, whatever the arrays held before.
TEST(GltfCheck, EverySkinGetsItsOwnMatricesWhenTheArraysAreMissing) {
    const nlohmann::ordered_json one = fixedDocument(R"({"skins":[{"joints":[0]}]})");
    EXPECT_EQ(one["skins"][0]["inverseBindMatrices"], 0);
    EXPECT_EQ(one["accessors"].size(), 1u);
    EXPECT_EQ(one["accessors"][0]["bufferView"], 0);
    EXPECT_EQ(one["bufferViews"][0]["buffer"], 0);

    const nlohmann::ordered_json three =
        fixedDocument(R"({"skins":[{"joints":[0]},{"joints":[0,1,2]},{"joints":[1,2]}],"accessors":7})");
    ASSERT_EQ(three["accessors"].size(), 3u);
    for (std::size_t s = 0; s < 3; ++s) {
        const std::size_t accessor = three["skins"][s]["inverseBindMatrices"];
        EXPECT_EQ(accessor, s);
        EXPECT_EQ(three["accessors"][accessor]["count"], three["skins"][s]["joints"].size());
        const std::size_t view = three["accessors"][accessor]["bufferView"];
        EXPECT_EQ(three["bufferViews"][view]["byteLength"], 64 * three["skins"][s]["joints"].size());
    }
}

}  // namespace

namespace {

struct FinderCase {
    const char* name;
    const char* named;  // the path as the model gives it
    const char* found;  // below the model's folder; "" for not found
};

class ImageFinderLookUp : public testing::TestWithParam<FinderCase> {};

// model/ holds m.gltf, skin.png, Tex/Cloth.png, deep/er/skin.png and a link
// out of the folder; beside model/ lies secret.png.
TEST_P(ImageFinderLookUp, FindsOnlyInsideTheModelsFolder) {
    ScratchDir dir;
    for (const char* folder : {"model", "model/Tex", "model/deep", "model/deep/er"})
        ASSERT_EQ(mkdir((dir / folder).c_str(), 0755), 0);
    for (const char* file : {"model/m.gltf", "model/skin.png", "model/Tex/Cloth.png", "model/deep/er/skin.png",
                             "model/deep/er/only.png", "secret.png"})
        writeText(dir / file, file);
    ASSERT_EQ(symlink("../secret.png", (dir / "model/link.png").c_str()), 0);
    ASSERT_EQ(symlink("Tex", (dir / "model/Textures").c_str()), 0);

    rvconvert::ImageFinder finder(dir / "model/m.gltf");
    const std::string found = finder.find(GetParam().named);
    const std::string want = *GetParam().found ? readText(dir / ("model/" + std::string(GetParam().found))) : "";
    EXPECT_EQ(found.empty() ? "" : readText(found), want) << found;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImageFinderLookUp,
    testing::Values(FinderCase{"AsWritten", "Tex/Cloth.png", "Tex/Cloth.png"},
                    FinderCase{"UriEscapes", "file://Tex%2FCloth.png", "Tex/Cloth.png"},
                    FinderCase{"Backslashes", "Tex\\Cloth.png", "Tex/Cloth.png"},
                    FinderCase{"ShallowestByBaseName", "C:\\art\\skin.png", "skin.png"},
                    FinderCase{"DeepByBaseName", "/home/artist/only.png", "deep/er/only.png"},
                    FinderCase{"OtherCase", "TEX/cloth.PNG", "Tex/Cloth.png"},
                    FinderCase{"ThroughALinkInside", "Textures/Cloth.png", "Tex/Cloth.png"},
                    FinderCase{"UpAndOut", "../secret.png", ""},
                    FinderCase{"AbsoluteOutside", "/etc/hostname", ""},
                    FinderCase{"LinkOut", "link.png", ""},
                    FinderCase{"AFolder", "Tex", ""},
                    FinderCase{"Nothing", "", ""}),
    [](const testing::TestParamInfo<FinderCase>& info) { return std::string(info.param.name); });

}  // namespace
