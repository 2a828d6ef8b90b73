#include "tools/rvconvert/ImageCodec.h"

#include <cctype>
#include <climits>
#include <csetjmp>
#include <cstring>

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

namespace rvconvert {

namespace {

unsigned le16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
unsigned be16(const std::vector<std::uint8_t>& b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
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
    static const std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (isTga(name)) {
        if (b.size() < 18) return false;
        width = le16(b, 12), height = le16(b, 14);
        return true;
    }
    if (b.size() >= 24 && std::memcmp(b.data(), pngSignature, 8) == 0 && std::memcmp(&b[12], "IHDR", 4) == 0) {
        width = be32(b, 16), height = be32(b, 20);
        return true;
    }
    if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
        if (le32(b, 14) == 12) {  // the old OS/2 header: 16-bit sizes
            width = le16(b, 18), height = le16(b, 20);
            return true;
        }
        const std::int64_t w = static_cast<std::int32_t>(le32(b, 18)), h = static_cast<std::int32_t>(le32(b, 22));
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

void appendBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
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
    std::vector<std::uint8_t> out;
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    for (unsigned x = 0; x < width; ++x) row[x * 3] = r, row[x * 3 + 1] = g, row[x * 3 + 2] = b;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (unsigned y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace rvconvert
