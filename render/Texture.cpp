#include "render/Texture.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <limits>
#include <new>
#include <system_error>

#include <SDL_image.h>

#include "app/FixedOutput.h"
#include "app/Platform.h"
#include "render/ImageHeader.h"
#include "render/PngImage.h"

namespace {

// An image decoded for upload.
struct Decoded {
    std::vector<unsigned char> pixels;  // rows tightly packed, bottom row first
    GLenum format = GL_RGB;             // GL_RGB or GL_RGBA
    GLsizei width = 0;
    GLsizei height = 0;
};

// JPEG, BMP and TGA files through SDL_image; false, with the texture
// manager's line said, when it fails.
bool decodeWithSdlImage(const std::string& textureName, Decoded& out) {
    SDL_Surface* image = IMG_Load(textureName.c_str());
    if (image == nullptr) {
        FixedOutput::write(FixedOutput::kTextureFailed, textureName, ": ", SDL_GetError());
        return false;
    }
    const bool decoded = Texture::decodeImage(image, out.pixels);
    out.format = Texture::componentsOf(image) == 4 ? GL_RGBA : GL_RGB;
    out.width = image->w;
    out.height = image->h;
    SDL_FreeSurface(image);
    if (!decoded) FixedOutput::write(FixedOutput::kTextureDataFailed, textureName);
    return decoded;
}

// PNG files through PngImage, natively libpng reading from memory: SDL_image
// 1.2's PNG reader ignores a short read, so a broken file could keep it
// reading for ever.
bool decodePng(const std::string& textureName, Decoded& out) {
    PngImage image;
    std::string error;
    if (!PngImage::readFile(textureName, ImageHeader::kMaxSide, image, error)) {
        FixedOutput::write(FixedOutput::kTextureFailed, textureName, ": ", error);
        return false;
    }
    out.pixels.swap(image.pixels);
    out.format = image.components == 4 ? GL_RGBA : GL_RGB;
    out.width = static_cast<GLsizei>(image.width);
    out.height = static_cast<GLsizei>(image.height);
    return true;
}

}  // namespace

Texture* Texture::getInstance() {
    static Texture instance;
    return &instance;
}

Texture::Texture() : _textureList(), _numTextures(0) {}

// The textures stay with the OpenGL context; nothing is released here.
Texture::~Texture() {}

int Texture::componentsOf(const SDL_Surface* image) {
    return image->format->Amask != 0 ? 4 : 3;
}

bool Texture::decodeImage(SDL_Surface* image, std::vector<unsigned char>& pixels) {
    pixels.clear();
    const int components = componentsOf(image);
    const bool alpha = components == 4;
    if (image->w <= 0 || image->h <= 0) return true;  // nothing to decode

    // width * height * components, refused rather than wrapped when it does
    // not fit in a size_t.
    const std::size_t width = static_cast<std::size_t>(image->w);
    const std::size_t height = static_cast<std::size_t>(image->h);
    const std::size_t rowBytes = width * static_cast<std::size_t>(components);
    if (height > std::numeric_limits<std::size_t>::max() / rowBytes) return false;
    try {
        pixels.resize(rowBytes * height);
    } catch (const std::bad_alloc&) {
        pixels.clear();
        return false;
    } catch (const std::length_error&) {
        pixels.clear();
        return false;
    }

    const int bytesPerPixel = image->format->BytesPerPixel;
    const bool mustLock = SDL_MUSTLOCK(image);
    if (mustLock) Platform::lockSurface(image);
    const Uint8* base = static_cast<const Uint8*>(image->pixels);
    unsigned char* out = pixels.data();
    for (int y = image->h - 1; y >= 0; --y) {
        const Uint8* row = base + static_cast<std::size_t>(y) * image->pitch;
        for (int x = 0; x < image->w; ++x) {
            // Little-endian assembly: the byte at the lowest address is the
            // least significant, whatever the machine.
            const Uint8* p = row + static_cast<std::size_t>(x) * bytesPerPixel;
            Uint32 value = 0;
            for (int b = 0; b < bytesPerPixel; ++b) value |= static_cast<Uint32>(p[b]) << (8 * b);
            Uint8 r, g, bl, a;
            if (alpha) {
                SDL_GetRGBA(value, image->format, &r, &g, &bl, &a);
            } else {
                SDL_GetRGB(value, image->format, &r, &g, &bl);
            }
            *out++ = r;
            *out++ = g;
            *out++ = bl;
            if (alpha) *out++ = a;
        }
    }
    if (mustLock) Platform::unlockSurface(image);
    return true;
}

GLuint Texture::createTexture(std::string textureName) {
    for (int i = 0; i < _numTextures; ++i) {
        if (_textureNames[i] == textureName) return _textureList[i];
    }
    if (_numTextures >= 100) {
        FixedOutput::write(FixedOutput::kTooManyTextures);
        return 0;
    }

    // A file too large for any texture is not handed to the decoders, which
    // would read it whole. Nothing is recorded: a later request looks again.
    std::error_code ec;
    const std::uintmax_t fileBytes = std::filesystem::file_size(textureName, ec);
    if (!ec && fileBytes > kMaxImageFileBytes) {
        std::cerr << textureName << ": " << fileBytes << " bytes, more than the " << kMaxImageFileBytes
                  << " an image file may hold; not loaded" << std::endl;
        return 0;
    }

    // Only files of the formats the game's images come in reach the decoders.
    const std::string problem = ImageHeader::problem(textureName);
    if (!problem.empty()) {
        FixedOutput::write(FixedOutput::kTextureFailed, textureName, ": ", problem);
        return 0;
    }

    Decoded image;
    const bool decoded = PngImage::isPngFile(textureName) ? decodePng(textureName, image)
                                                          : decodeWithSdlImage(textureName, image);
    if (!decoded) return 0;
    const std::vector<unsigned char>& pixels = image.pixels;
    const GLenum format = image.format;
    const GLsizei width = image.width;
    const GLsizei height = image.height;

    GLuint& name = _textureList[_numTextures];
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The buffer's rows are tightly packed; OpenGL's default unpack
    // alignment of 4 would shear any image whose row is not a multiple of
    // 4 bytes long, so upload byte-aligned and put the caller's value back.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                 GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    Platform::buildMipmaps(format, width, height, pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    _textureNames.push_back(textureName);
    ++_numTextures;
    return name;
}
