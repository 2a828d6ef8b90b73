// Which image files the texture manager passes on to its decoders, judged
// by their first bytes and the size their headers give.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "render/ImageHeader.h"
#include "tests/support/ScratchDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The put functions overwrite bytes that must already exist; they never grow the buffer.
// Big-endian puts the high byte first: 480 (0x01E0) becomes 01 E0, while put16le below writes E0
// 01. Bits above the lowest 16 are dropped.
void put16be(Bytes& b, std::size_t at, std::uint32_t v) { b[at] = v >> 8 & 0xFF; b[at + 1] = v & 0xFF; }
void put32be(Bytes& b, std::size_t at, std::uint32_t v) { put16be(b, at, v >> 16); put16be(b, at + 2, v & 0xFFFF); }
void put16le(Bytes& b, std::size_t at, std::uint32_t v) { b[at] = v & 0xFF; b[at + 1] = v >> 8 & 0xFF; }
void put32le(Bytes& b, std::size_t at, std::uint32_t v) { put16le(b, at, v & 0xFFFF); put16le(b, at + 2, v >> 16); }

// The signature, IHDR and IEND; `extra` goes between them as a chunk of
// that length holding `extra` bytes (0: none).
Bytes png(std::uint32_t width, std::uint32_t height, std::uint32_t extra = 0) {
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // 33 is the 8-byte signature plus the whole IHDR chunk: 4 bytes of length, 4 of type, 13 of
    // data and 4 of checksum. Everything after the height stays zero, the checksum included, so
    // these bytes are a header to inspect and not a decodable picture.
    b.resize(33, 0);
    put32be(b, 16, width);
    put32be(b, 20, height);
    if (extra > 0) {
        Bytes chunk = {0, 0, 0, 0, 't', 'E', 'X', 't'};
        put32be(chunk, 0, extra);
        // The chunk grows by its data and a 4-byte checksum left at zero: an extra of 70000 adds
        // 70012 bytes in all.
        chunk.resize(chunk.size() + extra + 4, 0);
        b.insert(b.end(), chunk.begin(), chunk.end());
    }
    const Bytes iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    b.insert(b.end(), iend.begin(), iend.end());
    return b;
}

// A JPEG whose frame header follows an APP0 segment of `padding` bytes.
Bytes jpeg(std::uint32_t width, std::uint32_t height, std::size_t padding = 14) {
    Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0};
    // A JPEG segment length counts its own two bytes, so 14 bytes of padding are announced as 16.
    put16be(b, 4, static_cast<std::uint32_t>(padding + 2));
    b.resize(b.size() + padding, 0);
    Bytes sof = {0xFF, 0xC0, 0, 17, 8, 0, 0, 0, 0, 3};
    // The frame header stores the height before the width.
    put16be(sof, 5, height);
    put16be(sof, 7, width);
    b.insert(b.end(), sof.begin(), sof.end());
    // Nine zero bytes stand for the three components of 3 bytes each, completing the announced
    // length of 17.
    b.resize(b.size() + 9, 0);
    return b;
}

Bytes bmp(std::uint32_t width, std::int32_t height) {
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32le(b, 18, width);
    // A negative height marks a top-down BMP and is stored in two's complement: -50 is written as
    // CE FF FF FF.
    put32le(b, 22, static_cast<std::uint32_t>(height));
    return b;
}

Bytes tga(std::uint32_t width, std::uint32_t height) {
    Bytes b(18, 0);
    // TGA has no signature at its start. Type 2 is uncompressed true colour, and the 24 set below
    // is the bits per pixel.
    b[2] = 2;
    put16le(b, 12, width);
    put16le(b, 14, height);
    b[16] = 24;
    return b;
}

// Works on its own copy. A size beyond the end would pad with zeros instead of cutting.
Bytes cut(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}

// The file name belongs to the input: the same TGA bytes are expected to pass as a.tga and to be
// refused as a.png.
struct Case {
    const char* what;
    const char* name;
    Bytes bytes;
    const char* problem;  // the start of the reason; "" for a file the game decodes
};

TEST(ImageHeader, PassesTheGamesFormatsWithinTheSideBoundAndNothingElse) {
    // The sizes enclose the limit on a side: 8192 passes, 9000 is refused. One long side is
    // enough, as with 65535 x 100.
    const std::vector<Case> cases = {
        {"a PNG", "a.png", png(64, 32), ""},
        {"a PNG at the bound", "a.png", png(8192, 8192), ""},
        {"a PNG past the bound", "a.png", png(20000, 20000), "20000 x 20000 pixels"},
        {"a PNG without pixels", "a.png", png(0, 16), "an image without pixels"},
        {"a PNG with a chunk past 64 KiB", "a.png", png(4, 4, 70000), ""},
        {"a PNG cut inside its header", "a.png", cut(png(4, 4), 16),
         "not a PNG, JPEG, BMP or TGA image"},
        {"a JPEG", "a.jpg", jpeg(640, 480), ""},
        {"a JPEG with a long APP0", "a.jpg", jpeg(640, 480, 3000), ""},
        {"a JPEG past the bound", "a.jpg", jpeg(65535, 100), "65535 x 100 pixels"},
        {"a JPEG without a frame header", "a.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0, 0},
         "a JPEG image without a frame header"},
        {"a BMP", "a.bmp", bmp(100, 50), ""},
        {"a top-down BMP", "a.bmp", bmp(100, -50), ""},
        {"a BMP past the bound", "a.bmp", bmp(9000, 10), "9000 x 10 pixels"},
        {"a TGA", "a.tga", tga(128, 128), ""},
        {"a TGA named in capitals", "A.TGA", tga(128, 128), ""},
        {"a TGA past the bound", "a.tga", tga(60000, 2), "60000 x 2 pixels"},
        {"TGA bytes under another name", "a.png", tga(128, 128), "not a PNG, JPEG, BMP or TGA image"},
        {"a GIF", "a.gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0}, "not a PNG"},
        {"a GIF named .png", "a.png", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0}, "not a PNG"},
        {"a PNM", "a.png", Bytes{'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 0, 0, 0},
         "not a PNG"},
        {"text", "a.png", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, "not a PNG"},
        {"an empty file", "a.tga", Bytes{}, "not a PNG"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write(c.name, c.bytes);
        const std::string problem = ImageHeader::problem(path);
        // Every string starts with the empty string, so a file that should pass needs its own
        // exact comparison.
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "");
        } else {
            // rfind with position 0 can match only at the start, which makes this a prefix test:
            // "not a PNG" also accepts the full message listing all formats.
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
        }
    }
}

TEST(ImageHeader, LeavesAFileItCannotOpenToTheDecoder) {
    ScratchDir dir;
    // An empty result means no objection, so a missing file gives the same answer as a good one.
    EXPECT_EQ(ImageHeader::problem(dir / "missing.png"), "");
}

TEST(ImageHeader, PassesEveryImageOfTheGame) {
    int images = 0;
    // Looks at every direct entry of the folder without descending, so a file of another kind
    // placed there would be tested as an image too.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VELMORAK_ASSET_DIR) + "/images")) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(ImageHeader::problem(entry.path().string()), "");
        ++images;
    }
    // An empty folder would otherwise pass without a single check.
    EXPECT_GT(images, 0);
}

}  // namespace
