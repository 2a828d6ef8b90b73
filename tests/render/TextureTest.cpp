// The texture manager against real image files and a real OpenGL context.
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "tests/support/GlWindowFixture.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PngFixtures.h"
#include "tests/support/ScratchDir.h"
#include "render/PngImage.h"
#include "render/Texture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The manager lives for the whole process and remembers every name, so each
// test writes its images under names of its own.
class TextureTest : public GlWindowFixture {
protected:
    void SetUp() override {
        GlWindowFixture::SetUp();
        _dir.enter();
        _dir.makeDirs("images");
    }

    std::string image(const std::string& suffix) const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string("images/") + info->name() + "_" + suffix;
    }

    ScratchDir _dir;
};

GLint levelParameter(GLuint texture, GLint level, GLenum which) {
    GLint value = -1;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &value);
    return value;
}

// The base level as OpenGL holds it, read back in the given format.
Bytes readBack(GLuint texture, GLenum format, int w, int h) {
    const int components = format == GL_RGBA ? 4 : 3;
    Bytes pixels(static_cast<std::size_t>(w * h * components), 0xAB);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Flips top-row-first file pixels into bottom-row-first OpenGL order.
Bytes flipRows(const Bytes& pixels, int w, int h, int components) {
    Bytes out;
    const std::size_t row = static_cast<std::size_t>(w * components);
    for (int y = h - 1; y >= 0; --y) out.insert(out.end(), pixels.begin() + y * row, pixels.begin() + (y + 1) * row);
    return out;
}

// Every pixel a different colour, so any shear or flip shows.
Bytes distinctPixels(int w, int h, int components) {
    Bytes pixels;
    for (int i = 0; i < w * h; ++i) {
        pixels.push_back(static_cast<unsigned char>(17 * i + 3));
        pixels.push_back(static_cast<unsigned char>(255 - 9 * i));
        pixels.push_back(static_cast<unsigned char>(40 + 5 * i));
        if (components == 4) pixels.push_back(static_cast<unsigned char>(60 + 7 * i));
    }
    return pixels;
}

}  // namespace

TEST_F(TextureTest, SameFileGivesOneTextureForEveryRequest) {
    const std::string name = image("beam.tga");
    ASSERT_TRUE(imagefiles::writeTga(name, 2, 2, 3, imagefiles::solid(2, 2, {10, 20, 30})));
    Texture* manager = Texture::getInstance();
    const GLuint first = manager->createTexture(name);
    ASSERT_NE(first, 0u);

    // Overwrite the uploaded texels: a second upload would bring back the file.
    const unsigned char marker[3] = {1, 2, 3};
    glBindTexture(GL_TEXTURE_2D, first);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, marker);

    EXPECT_EQ(manager->createTexture(name), first);
    EXPECT_EQ(manager->createTexture(name), first);
    EXPECT_EQ(readBack(first, GL_RGB, 2, 2)[0], 1);

    // Names are exact strings: another spelling of the same file is another texture.
    const GLuint other = manager->createTexture("./" + name);
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, first);
}

TEST_F(TextureTest, MissingFileReportsTheReasonAndIsTriedAgain) {
    const std::string missing = image("missing.png");
    const std::string present = image("present.png");
    ASSERT_TRUE(imagefiles::writePng(present, 1, 1, 3, {9, 9, 9}));
    Texture* manager = Texture::getInstance();

    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ::testing::internal::CaptureStderr();
        const GLuint result = manager->createTexture(missing);
        const std::string reason = SDL_GetError();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 0u);
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(err, "Texture: 192:\tError Loading texture: " + missing + ": " + reason + "\n");
    }
    const GLuint kept = manager->createTexture(present);
    EXPECT_NE(kept, 0u);
    EXPECT_EQ(manager->createTexture(missing), 0u);
    EXPECT_EQ(manager->createTexture(present), kept);

    // Once the file appears, the next request makes its texture.
    ASSERT_TRUE(imagefiles::writePng(missing, 1, 1, 3, {1, 1, 1}));
    const GLuint late = manager->createTexture(missing);
    EXPECT_NE(late, 0u);
    EXPECT_NE(late, kept);
}

// A player's 4 GiB image (sparse here) is refused by its size, named, and
// not recorded; once it is replaced by a real image, that is loaded.
TEST_F(TextureTest, AnImageFileOverTheBoundIsRefusedUndecodedAndNamed) {
    const std::string huge = image("huge.png");
    ASSERT_TRUE(imagefiles::writePng(huge, 1, 1, 3, {7, 7, 7}));
    if (truncate(huge.c_str(), off_t{4} << 30) != 0) GTEST_SKIP() << "no room for a sparse 4 GiB file";
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long peakBefore = usage.ru_maxrss;
    Texture* manager = Texture::getInstance();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(manager->createTexture(huge), 0u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              huge + ": 4294967296 bytes, more than the 268435456 an image file may hold; not loaded\n");
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss - peakBefore, 50L << 10);  // kilobytes

    ASSERT_TRUE(imagefiles::writePng(huge, 1, 1, 3, {7, 7, 7}));
    EXPECT_NE(manager->createTexture(huge), 0u);
}

TEST_F(TextureTest, RgbImageReadsBackBottomRowFirst) {
    // Written top row first: green, blue / red, white. The bottom-left pixel is red.
    const std::string name = image("2x2.png");
    const Bytes file = {0, 255, 0, 0, 0, 255, 255, 0, 0, 255, 255, 255};
    ASSERT_TRUE(imagefiles::writePng(name, 2, 2, 3, file));
    const GLuint texture = Texture::getInstance()->createTexture(name);
    ASSERT_NE(texture, 0u);

    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);
    const Bytes back = readBack(texture, GL_RGB, 2, 2);
    EXPECT_EQ(back, (Bytes{0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF}));
}

TEST_F(TextureTest, AlphaDecidesBetweenRgbaAndRgb) {
    struct Case {
        const char* file;
        const char* kind;
        int channels;  // of the file; 0 for a palette image
        bool alpha;
    };
    const Case cases[] = {
        {"rgba.png", "32-bit PNG with alpha", 4, true},
        {"rgba.tga", "32-bit TGA with alpha", 4, true},
        {"rgb.png", "24-bit PNG", 3, false},
        {"rgb.tga", "24-bit TGA", 3, false},
        {"palette.png", "palette PNG", 0, false},
    };
    const int w = 4, h = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string name = image(c.file);
        Bytes expected;  // file pixels, top row first
        bool written;
        if (c.channels == 0) {
            const Bytes palette = {200, 10, 10, 10, 200, 10, 10, 10, 200};
            Bytes indices;
            for (int i = 0; i < w * h; ++i) {
                indices.push_back(static_cast<unsigned char>(i % 3));
                expected.insert(expected.end(), palette.begin() + 3 * (i % 3), palette.begin() + 3 * (i % 3) + 3);
            }
            written = imagefiles::writePalettePng(name, w, h, indices, palette);
        } else {
            expected = distinctPixels(w, h, c.channels);
            written = name.find(".tga") != std::string::npos
                          ? imagefiles::writeTga(name, w, h, c.channels, expected)
                          : imagefiles::writePng(name, w, h, c.channels, expected);
        }
        ASSERT_TRUE(written);
        const GLuint texture = Texture::getInstance()->createTexture(name);
        ASSERT_NE(texture, 0u);
        const int components = c.alpha ? 4 : 3;
        EXPECT_EQ(levelParameter(texture, 0, GL_TEXTURE_INTERNAL_FORMAT), c.alpha ? GL_RGBA : GL_RGB);
        EXPECT_EQ(levelParameter(texture, 0, GL_TEXTURE_ALPHA_SIZE) > 0, c.alpha);
        EXPECT_EQ(readBack(texture, c.alpha ? GL_RGBA : GL_RGB, w, h), flipRows(expected, w, h, components));
    }
}

TEST_F(TextureTest, RowsNotAMultipleOfFourBytesAreNotSheared) {
    // 2 x 4 RGB: 6-byte rows, which a 4-byte unpack alignment would skew.
    // Both sides are powers of two, so the mipmap builder keeps the base level.
    const std::string name = image("narrow.png");
    const Bytes file = distinctPixels(2, 4, 3);
    ASSERT_TRUE(imagefiles::writePng(name, 2, 4, 3, file));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);  // whatever the caller had stays
    const GLuint texture = Texture::getInstance()->createTexture(name);
    ASSERT_NE(texture, 0u);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(readBack(texture, GL_RGB, 2, 4), flipRows(file, 2, 4, 3));
}

TEST_F(TextureTest, OddSizedRgbImageIsNotSheared) {
    // 3 x 5 RGB, every column its own colour. The mipmap builder rescales
    // the base level to powers of two, but a correctly read image still has
    // identical rows; a sheared one shifts each row further.
    const std::string name = image("odd.png");
    const unsigned char columns[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    Bytes file;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 3; ++x) file.insert(file.end(), columns[x], columns[x] + 3);
    }
    ASSERT_TRUE(imagefiles::writePng(name, 3, 5, 3, file));
    const GLuint texture = Texture::getInstance()->createTexture(name);
    ASSERT_NE(texture, 0u);
    const int w = levelParameter(texture, 0, GL_TEXTURE_WIDTH);
    const int h = levelParameter(texture, 0, GL_TEXTURE_HEIGHT);
    ASSERT_GE(w, 2);
    ASSERT_GE(h, 2);
    const Bytes back = readBack(texture, GL_RGB, w, h);
    const std::size_t row = static_cast<std::size_t>(3 * w);
    const Bytes first(back.begin(), back.begin() + row);
    for (int y = 1; y < h; ++y) {
        EXPECT_EQ(Bytes(back.begin() + y * row, back.begin() + (y + 1) * row), first) << "row " << y;
    }
    // Left edge red, right edge blue.
    EXPECT_GT(first[0], 200);
    EXPECT_LT(first[2], 50);
    EXPECT_GT(first[row - 1], 200);
    EXPECT_LT(first[row - 3], 50);
}

TEST_F(TextureTest, UploadCarriesAFullMipmapChainWithTrilinearFiltering) {
    const std::string name = image("mip.png");
    ASSERT_TRUE(imagefiles::writePng(name, 8, 4, 3, imagefiles::solid(8, 4, {50, 100, 150})));
    const GLuint texture = Texture::getInstance()->createTexture(name);
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(levelParameter(texture, 1, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(levelParameter(texture, 3, GL_TEXTURE_WIDTH), 1);
    GLint minFilter = 0, magFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);

    // The smallest level is the image's colour too.
    unsigned char texel[3] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 3, GL_RGB, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(texel[0], 50);
    EXPECT_EQ(texel[1], 100);
    EXPECT_EQ(texel[2], 150);
}

TEST_F(TextureTest, TexturedQuadShowsTheImage) {
    const std::string name = image("red.png");
    ASSERT_TRUE(imagefiles::writePng(name, 2, 2, 3, imagefiles::solid(2, 2, {255, 0, 0})));
    const GLuint texture = Texture::getInstance()->createTexture(name);
    ASSERT_NE(texture, 0u);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-1, -1);
    glTexCoord2f(1, 0); glVertex2f(1, -1);
    glTexCoord2f(1, 1); glVertex2f(1, 1);
    glTexCoord2f(0, 1); glVertex2f(-1, 1);
    glEnd();
    const glwindow::Rgb centre = glwindow::readPixel(512, 384);
    EXPECT_EQ(centre.r, 255);
    EXPECT_EQ(centre.g, 0);
    EXPECT_EQ(centre.b, 0);
}

// What the PNG reader makes of a file is what OpenGL holds, alpha or none.
TEST_F(TextureTest, PngsOfOtherKindsUploadTheReadersPixels) {
    struct Case {
        const char* what;
        int colourType, bitDepth;
        bool interlaced;
        std::vector<std::uint8_t> transparency;
    };
    const Case cases[] = {
        {"interlaced RGBA, 16 bits", 6, 16, true, {}},
        {"grey, 4 bits", 0, 4, false, {}},
        {"palette with one transparent entry", 3, 2, false, {255, 0}},
        {"palette with a translucent entry", 3, 2, false, {255, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pngfixtures::Kind kind;
        kind.colourType = c.colourType, kind.bitDepth = c.bitDepth, kind.interlaced = c.interlaced;
        kind.transparency = c.transparency;
        kind.width = 4, kind.height = 2;  // powers of two: the mipmap builder keeps the base level
        const pngfixtures::Bytes png = pngfixtures::write(kind);
        const std::string name = _dir.write(image(std::to_string(&c - cases) + ".png"), png);
        PngImage expected;
        std::string error;
        ASSERT_TRUE(PngImage::decode(png.data(), png.size(), 8192, expected, error)) << error;

        const GLuint texture = Texture::getInstance()->createTexture(name);
        ASSERT_NE(texture, 0u);
        const GLenum format = expected.components == 4 ? GL_RGBA : GL_RGB;
        EXPECT_EQ(levelParameter(texture, 0, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(format));
        EXPECT_EQ(readBack(texture, format, 4, 2), expected.pixels);
    }
}

// A broken PNG, such as one that kept SDL_image 1.2 reading for ever, is
// refused at once with the manager's line naming it, and not recorded.
TEST_F(TextureTest, ABrokenPngIsRefusedWithOneLineNamingIt) {
    const pngfixtures::Bytes good = pngfixtures::write(pngfixtures::Kind());
    pngfixtures::Bytes badCrc = good;
    badCrc[8 + 25 - 1] ^= 0x5A;  // the last byte of IHDR's CRC
    const struct {
        const char* file;
        pngfixtures::Bytes bytes;
        const char* reason;
    } cases[] = {
        {"spin.png", pngfixtures::spinningFile(), "the file ends early"},
        {"crc.png", badCrc, "IHDR: CRC error"},
        {"cut.png", pngfixtures::Bytes(good.begin(), good.end() - 20), "the file ends early"},
    };
    Texture* manager = Texture::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string name = _dir.write(image(c.file), c.bytes);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(manager->createTexture(name), 0u);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Texture: 192:\tError Loading texture: " + name + ": " + c.reason + "\n");
        _dir.write(image(c.file), good);
        EXPECT_NE(manager->createTexture(name), 0u);
    }
}
