#include "tools/rvconvert/ImageCodec.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include <SDL.h>
#include <SDL_image.h>

#include "render/PngImage.h"
#include "skeletal/ByteReader.h"
#include "tools/png/PngFile.h"

namespace rvconvert {

namespace {

using rv::ByteReader;  // TGA's and BMP's little-endian fields

// PNG and JPEG give their sizes big-endian.
unsigned be16(const std::vector<std::uint8_t>& b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (static_cast<std::uint32_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

// The extension of a name, which SDL_image takes as the format when the
// bytes do not tell it (TGA has no signature), as IMG_Load does for a file.
std::string extensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool isTga(const std::string& name) {
    std::string ext = extensionOf(name);
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext == "tga";
}

// The size an image's header gives, as SDL_image will read the image: TGA
// first when the name says so (SDL_image then takes it as TGA whatever the
// bytes), then by signature. False for any other format, or a header cut
// short: those are not passed on, since their size is told only by
// decoding them, which a small file can make take gigabytes.
bool headerSize(const std::vector<std::uint8_t>& b, const std::string& name, std::uint32_t& width,
                std::uint32_t& height) {
    if (isTga(name)) {
        if (b.size() < 18) return false;
        width = ByteReader::Load16(&b[12]), height = ByteReader::Load16(&b[14]);
        return true;
    }
    if (b.size() >= 24 && PngImage::hasSignature(b.data(), b.size()) && std::memcmp(&b[12], "IHDR", 4) == 0) {
        width = be32(b, 16), height = be32(b, 20);
        return true;
    }
    if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
        if (ByteReader::Load32(&b[14]) == 12) {  // the old OS/2 header: 16-bit sizes
            width = ByteReader::Load16(&b[18]), height = ByteReader::Load16(&b[20]);
            return true;
        }
        const std::int64_t w = static_cast<std::int32_t>(ByteReader::Load32(&b[18]));
        const std::int64_t h = static_cast<std::int32_t>(ByteReader::Load32(&b[22]));
        width = static_cast<std::uint32_t>(w < 0 ? -w : w);
        height = static_cast<std::uint32_t>(h < 0 ? -h : h);
        return true;
    }
    if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
        // Markers up to the first start of frame, which holds the size.
        for (std::size_t at = 2; at + 9 <= b.size();) {
            if (b[at] != 0xFF) return false;
            const std::uint8_t marker = b[at + 1];
            if (marker == 0xFF) {  // fill byte
                ++at;
                continue;
            }
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                height = be16(b, at + 5), width = be16(b, at + 7);
                return true;
            }
            if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
                at += 2;
                continue;
            }
            at += 2 + be16(b, at + 2);
        }
        return false;
    }
    return false;
}

}  // namespace

bool ImageCodec::check(const std::vector<std::uint8_t>& bytes, const std::string& name, std::string& reason,
                       unsigned* widthOut, unsigned* heightOut, std::uint32_t maxSide) {
    if (bytes.empty()) {
        reason = "is empty";
        return false;
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        reason = "is larger than 2 GiB";
        return false;
    }
    std::uint32_t width = 0, height = 0;
    if (!headerSize(bytes, name, width, height)) {
        reason = "does not decode: not a PNG, JPEG, TGA or BMP image";
        return false;
    }
    if (width == 0 || height == 0) {
        reason = "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels: no picture";
        return false;
    }
    if (width > maxSide || height > maxSide) {
        reason = "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
                 std::to_string(maxSide) + " a side that the game loads";
        return false;
    }
    if (!isTga(name) && PngImage::hasSignature(bytes.data(), bytes.size())) {
        PngImage image;
        std::string error;
        if (!PngImage::decode(bytes.data(), bytes.size(), maxSide, image, error)) {
            reason = "does not decode: " + error;
            return false;
        }
        if (widthOut) *widthOut = image.width;
        if (heightOut) *heightOut = image.height;
        return true;
    }
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    const std::string type = extensionOf(name);
    SDL_Surface* image = source ? IMG_LoadTyped_RW(source, 1, const_cast<char*>(type.c_str())) : nullptr;
    if (!image) {
        const char* error = IMG_GetError();
        reason = std::string("does not decode: ") + (error && *error ? error : "not an image the game loads");
        while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n')) reason.pop_back();
        return false;
    }
    if (widthOut) *widthOut = static_cast<unsigned>(image->w);
    if (heightOut) *heightOut = static_cast<unsigned>(image->h);
    SDL_FreeSurface(image);
    return true;
}

std::vector<std::uint8_t> ImageCodec::solidPng(std::uint8_t r, std::uint8_t g, std::uint8_t b, unsigned width,
                                               unsigned height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < pixels.size(); i += 3) pixels[i] = r, pixels[i + 1] = g, pixels[i + 2] = b;
    pngfile::Pixels image;
    image.width = width, image.height = height, image.channels = 3, image.data = pixels.data();
    std::vector<std::uint8_t> out;
    std::string error;
    if (!pngfile::encode(image, out, error)) return {};
    return out;
}

}  // namespace rvconvert
