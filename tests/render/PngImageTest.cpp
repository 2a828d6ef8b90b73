// The game's PNG reader against files of every kind and broken ones built
// here. The pixels of a good file are those the texture manager got from
// SDL_image before (IMG_Load, then Texture::decodeImage), which only ever
// read the valid files below.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "render/PngImage.h"
#include "render/Texture.h"
#include "tests/support/PngFixtures.h"
#include "tests/support/ScratchDir.h"

namespace {

using pngfixtures::Bytes;
using pngfixtures::Kind;

// What SDL_image and the texture manager's decoding made of the bytes.
struct Old {
    // Stays false, with 0 components and no pixels, when IMG_Load_RW() gives no surface; otherwise
    // it is what decodeImage() returned.
    bool loaded = false;
    int components = 0;
    std::vector<unsigned char> pixels;
};

Old oldDecoding(const Bytes& png) {
    Old old;
    // The final 1 makes SDL_image close the memory stream itself, on failure too, so only the
    // surface is left to free here.
    SDL_Surface* surface = IMG_Load_RW(SDL_RWFromConstMem(png.data(), static_cast<int>(png.size())), 1);
    if (surface == nullptr) return old;
    old.loaded = Texture::decodeImage(surface, old.pixels);
    old.components = Texture::componentsOf(surface);
    SDL_FreeSurface(surface);
    return old;
}

// Sets only what the cases vary; the size stays at the Kind default, 7 x 5. A gamma is given as
// gAMA stores it, times 100000, so 1/1.8 becomes 55556.
Kind kind(int colourType, int bitDepth, bool interlaced = false, std::vector<std::uint8_t> transparency = {},
          std::uint32_t gamma = 0) {
    Kind k;
    k.colourType = colourType, k.bitDepth = bitDepth, k.interlaced = interlaced;
    k.transparency = std::move(transparency), k.gamma = gamma;
    return k;
}

// One PNG to build and the channel count that both the old decoding and the reader must give for
// it.
struct KindCase {
    const char* what;
    Kind kind;
    int components;
};

TEST(PngImage, EveryKindOfPngGivesThePixelsSdlImageGave) {
    // Greys widen to 3 channels and an alpha channel makes 4. A palette stays at 3 with a single
    // fully transparent entry, {255, 0}, but needs 4 for two of them, {0, 0}, or for a translucent
    // one, {255, 128}. A transparent colour in RGB adds no channel.
    const std::vector<KindCase> cases = {
        {"grey, 1 bit", kind(0, 1), 3},
        {"grey, 2 bits", kind(0, 2), 3},
        {"grey, 4 bits", kind(0, 4), 3},
        {"grey, 8 bits", kind(0, 8), 3},
        {"grey, 16 bits", kind(0, 16), 3},
        {"grey + alpha", kind(4, 8), 4},
        {"grey + alpha, 16 bits", kind(4, 16), 4},
        {"RGB", kind(2, 8), 3},
        {"RGB, 16 bits", kind(2, 16), 3},
        {"RGB with a transparent colour", kind(2, 8, false, {1}), 3},
        {"RGB, 16 bits, with a transparent colour", kind(2, 16, false, {1}), 3},
        {"RGBA", kind(6, 8), 4},
        {"RGBA, 16 bits", kind(6, 16), 4},
        {"palette, 1 bit", kind(3, 1), 3},
        {"palette, 2 bits", kind(3, 2), 3},
        {"palette, 4 bits", kind(3, 4), 3},
        {"palette, 8 bits", kind(3, 8), 3},
        {"palette with one transparent entry", kind(3, 2, false, {255, 0}), 3},
        {"palette with two transparent entries", kind(3, 2, false, {0, 0}), 4},
        {"palette with a translucent entry", kind(3, 4, false, {255, 128}), 4},
        {"palette, every entry opaque", kind(3, 2, false, {255, 255, 255, 255}), 3},
        {"interlaced grey, 2 bits", kind(0, 2, true), 3},
        {"interlaced RGB", kind(2, 8, true), 3},
        {"interlaced RGBA, 16 bits", kind(6, 16, true), 4},
        {"interlaced palette with alpha", kind(3, 4, true, {0, 60, 255, 0}), 4},
        {"RGB with a linear gAMA", kind(2, 8, false, {}, 100000), 3},
        {"RGBA, 16 bits, with a gAMA of 1/1.8", kind(6, 16, false, {}, 55556), 4},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes png = pngfixtures::write(c.kind);
        ASSERT_FALSE(png.empty());
        // The old decoding is checked first, so a bad fixture or an SDL_image failure ends the
        // test here instead of passing for a fault of the reader.
        const Old old = oldDecoding(png);
        ASSERT_TRUE(old.loaded) << IMG_GetError();
        ASSERT_EQ(old.components, c.components);

        PngImage image;
        std::string error;
        ASSERT_TRUE(PngImage::decode(png.data(), png.size(), 8192, image, error)) << error;
        // Old keeps no dimensions, so these are checked against the kind: the pixels alone could
        // not tell 7 x 5 from 5 x 7.
        EXPECT_EQ(image.width, c.kind.width);
        EXPECT_EQ(image.height, c.kind.height);
        EXPECT_EQ(image.components, c.components);
        EXPECT_EQ(image.pixels, old.pixels);
    }
}

// SDL_image turned a grey image's transparent colour into a second channel
// that the texture manager read as green and blue; the reader shows the
// greys, as it does for RGB with a transparent colour.
TEST(PngImage, GreyWithATransparentColourShowsItsGreys) {
    for (int bitDepth : {1, 8, 16}) {
        SCOPED_TRACE(bitDepth);
        Kind keyed = kind(0, bitDepth, false, {1});
        // The two files differ only in the transparent colour, so any difference in pixels comes
        // from how the reader treats it.
        Kind plain = keyed;
        plain.transparency.clear();
        const Bytes png = pngfixtures::write(keyed);
        const Bytes withoutKey = pngfixtures::write(plain);
        PngImage image, expected;
        std::string error;
        ASSERT_TRUE(PngImage::decode(png.data(), png.size(), 8192, image, error)) << error;
        ASSERT_TRUE(PngImage::decode(withoutKey.data(), withoutKey.size(), 8192, expected, error)) << error;
        EXPECT_EQ(image.components, 3);
        EXPECT_EQ(image.pixels, expected.pixels);
        // Steps through whole RGB triples, so i = 6 is pixel 2. Adding to i, rather than taking 2
        // from the unsigned size, keeps the bound right for an empty image.
        for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
            ASSERT_EQ(image.pixels[i], image.pixels[i + 1]) << "pixel " << i / 3;
            ASSERT_EQ(image.pixels[i], image.pixels[i + 2]) << "pixel " << i / 3;
        }
    }
}

// The bytes of a 7 x 5 RGB file with the chunk of the given type replaced.
Bytes withChunk(const std::string& type, const Bytes& replacement) {
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const Bytes& c : pngfixtures::chunksOf(pngfixtures::write(Kind()))) {
        // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so the type is
        // bytes 4 to 7. The replacement goes in whole and must bring its own length and CRC.
        const Bytes& kept = std::string(c.begin() + 4, c.begin() + 8) == type ? replacement : c;
        out.insert(out.end(), kept.begin(), kept.end());
    }
    return out;
}

// Works on a copy, so the caller's file stays good for the next case. A size beyond the end would
// pad with zeros instead of cutting.
Bytes cut(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}

Bytes flipped(Bytes b, std::size_t at) {
    // XOR with a nonzero value is sure to change the byte, and at() throws if a case works out an
    // offset past the end.
    b.at(at) ^= 0x5A;
    return b;
}

// A tEXt chunk holding `holds` bytes but claiming `claims`.
Bytes text(std::uint32_t holds, std::uint32_t claims) {
    Bytes c = pngfixtures::chunk("tEXt", Bytes(holds, 'a'));
    // Overwrites the length, most significant byte first: a claim of 11 becomes 0, 0, 0, 11. A PNG
    // chunk's CRC does not cover its length, so only the claim is wrong.
    for (int k = 0; k < 4; ++k) c[k] = static_cast<std::uint8_t>(claims >> (24 - 8 * k));
    return c;
}

// The error must match exactly, and maxSide is set per case so that one intact file can be refused
// for its size alone.
struct BrokenCase {
    const char* what;
    Bytes bytes;
    std::uint32_t maxSide;
    const char* error;
};

TEST(PngImage, BrokenFilesAreRefusedWithOneLine) {
    const Bytes good = pngfixtures::write(Kind());
    const std::vector<Bytes> chunks = pngfixtures::chunksOf(good);
    // The cases index these three chunks and work out offsets from their sizes, so any other
    // layout must stop the test here.
    ASSERT_EQ(chunks.size(), 3u);  // IHDR, IDAT, IEND
    const Bytes ihdr = chunks[0], idat = chunks[1], iend = chunks[2];
    Bytes zeroWide = ihdr;
    zeroWide[8] = zeroWide[9] = zeroWide[10] = zeroWide[11] = 0;
    // Bytes 8 to 11 are the width, the first field of the data. The chunk is built again from its
    // data alone so that its CRC fits the zero width; otherwise the CRC error would hide the one
    // wanted.
    zeroWide = pngfixtures::chunk("IHDR", Bytes(zeroWide.begin() + 8, zeroWide.end() - 4));

    // Offsets count the 8-byte signature: a cut at 20 stops right after the width, 8 + 8 + 4. The
    // last byte of a chunk belongs to its CRC, while the sixth from the end of IDAT lies in the
    // zlib checksum before it, so inflating is expected to fail first.
    const std::vector<BrokenCase> cases = {
        {"the signature alone", pngfixtures::file({}), 8192, "the file ends early"},
        {"cut inside IHDR", cut(good, 20), 8192, "the file ends early"},
        {"cut inside IDAT", cut(good, 8 + ihdr.size() + idat.size() / 2), 8192, "the file ends early"},
        {"cut before IEND", cut(good, good.size() - iend.size()), 8192, "the file ends early"},
        {"image data stopping in an empty IDAT", pngfixtures::spinningFile(), 8192, "the file ends early"},
        {"a CRC error in IHDR", flipped(good, 8 + ihdr.size() - 1), 8192, "IHDR: CRC error"},
        {"a CRC error in IDAT", flipped(good, 8 + ihdr.size() + idat.size() - 1), 8192, "IDAT: CRC error"},
        {"damaged image data", flipped(good, 8 + ihdr.size() + idat.size() - 6), 8192, "IDAT: incorrect data check"},
        {"a chunk claiming 2 GiB", pngfixtures::file({ihdr, text(10, 0x7FFFFFFF), idat, iend}), 8192,
         "the file ends early"},
        {"a last chunk claiming a byte too many", pngfixtures::file({ihdr, idat, text(10, 11)}), 8192,
         "the file ends early"},
        {"no pixels", withChunk("IHDR", zeroWide), 8192, "Invalid IHDR data"},
        {"wider than allowed", good, 6, "7 x 5 pixels, more than the 6 a side allowed"},
        {"no PNG signature", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, 8192, "not a PNG image"},
        {"nothing", Bytes{}, 8192, "not a PNG image"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        PngImage image;
        image.width = 3, image.pixels = {1, 2, 3};  // emptied on failure
        std::string error;
        // For the empty case data() may be null and the size is 0, so decode() has to refuse it
        // without reading a byte.
        EXPECT_FALSE(PngImage::decode(c.bytes.data(), c.bytes.size(), c.maxSide, image, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(image.width, 0u);
        EXPECT_TRUE(image.pixels.empty());
    }
    // The same file in one piece, at the bound.
    PngImage image;
    std::string error;
    // The limit is inclusive: 7 accepts the 7 pixel width that 6 refused. It also shows that the
    // undamaged file decodes, so the refusals above come from the damage or the limit.
    EXPECT_TRUE(PngImage::decode(good.data(), good.size(), 7, image, error)) << error;
}

TEST(PngImage, FilesAreReadWholeOrNamedAsUnreadable) {
    ScratchDir dir;
    const Bytes good = pngfixtures::write(Kind());
    const std::string png = dir.write("a.png", good);
    const std::string gif = dir.write("a.gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0});
    EXPECT_TRUE(PngImage::isPngFile(png));
    EXPECT_FALSE(PngImage::isPngFile(gif));
    EXPECT_FALSE(PngImage::isPngFile(dir / "missing.png"));

    PngImage image;
    std::string error;
    ASSERT_TRUE(PngImage::readFile(png, 8192, image, error)) << error;
    // Rows are packed without padding: 7 * 5 * 3 = 105 bytes.
    EXPECT_EQ(image.pixels.size(), 7u * 5u * 3u);
    EXPECT_FALSE(PngImage::readFile(dir / "missing.png", 8192, image, error));
    EXPECT_EQ(error, "cannot be opened");
    // A directory exists, so it gets a message of its own. The same string is passed again, so the
    // new message must replace the old one, not follow it.
    EXPECT_FALSE(PngImage::readFile(dir.path(), 8192, image, error));
    EXPECT_EQ(error, "is not a file");
}

}  // namespace
