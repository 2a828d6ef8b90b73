#include "render/PngImage.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

namespace {

// What libpng reads from, and the message of the error that ended the
// decoding.
struct Source {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
    char error[200];
};

// libpng asks for exactly the bytes it needs next; when fewer are left, the
// file is refused rather than read on from whatever its buffer held.
void readBytes(png_structp png, png_bytep out, png_size_t length) {
    Source* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->size - source->at) png_error(png, "the file ends early");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

void keepError(png_structp png, png_const_charp message) {
    Source* source = static_cast<Source*>(png_get_error_ptr(png));
    std::snprintf(source->error, sizeof source->error, "%s", message);
    png_longjmp(png, 1);
}

// Warnings (a damaged ancillary chunk, which libpng skips) change nothing
// the game shows.
void ignoreWarning(png_structp, png_const_charp) {}

// Whether the decoded image keeps its alpha channel: a file with one, or a
// palette with translucent entries or more than one transparent entry.
bool keepsAlpha(png_structp png, png_infop info) {
    const int colourType = png_get_color_type(png, info);
    if (colourType & PNG_COLOR_MASK_ALPHA) return true;
    if (colourType != PNG_COLOR_TYPE_PALETTE || !png_get_valid(png, info, PNG_INFO_tRNS)) return false;
    png_bytep alpha = nullptr;
    int entries = 0;
    png_color_16p colour = nullptr;
    png_get_tRNS(png, info, &alpha, &entries, &colour);
    int transparent = 0;
    for (int i = 0; i < entries; ++i) {
        if (alpha[i] == 0) {
            ++transparent;
        } else if (alpha[i] != 255) {
            return true;
        }
    }
    return transparent > 1;
}

}  // namespace

bool PngImage::readFile(const std::string& path, std::uint32_t maxSide, PngImage& image, std::string& error) {
    image = PngImage();
    // A folder opens as a stream whose end lies at the largest offset there is.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = ec ? "cannot be opened" : "is not a file";
        return false;
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 0) {
        error = "cannot be opened";
        return false;
    }
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read it";
        return false;
    }
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = "cannot be read";
        return false;
    }
    return decode(bytes.data(), bytes.size(), maxSide, image, error);
}

bool PngImage::decode(const unsigned char* data, std::size_t size, std::uint32_t maxSide, PngImage& image,
                      std::string& error) {
    image = PngImage();
    Source source{data, size, 0, "not a PNG image"};
    if (!hasSignature(data, size)) {
        error = source.error;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, keepError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "not enough memory to decode it";
        return false;
    }
    std::vector<png_bytep> rows;  // declared before setjmp: a failure jumps back over none of it
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        image = PngImage();
        error = source.error;
        return false;
    }
    png_set_read_fn(png, &source, readBytes);
    // Only IHDR, PLTE, tRNS, IDAT and IEND make the pixels; every other chunk
    // is skipped unread, so that none (a text chunk claiming 2 GiB, a
    // compressed profile) makes libpng allocate what its length claims.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width > maxSide || height > maxSide) {
        std::snprintf(source.error, sizeof source.error, "%u x %u pixels, more than the %u a side allowed",
                      static_cast<unsigned>(width), static_cast<unsigned>(height), static_cast<unsigned>(maxSide));
        png_longjmp(png, 1);
    }
    const bool alpha = keepsAlpha(png, info);

    // Every kind of PNG becomes 8-bit RGB or RGBA: 16-bit samples keep their
    // high byte, palettes and grey become RGB, transparency an alpha channel
    // (dropped below where it was only a colour key).
    png_set_strip_16(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t channels = png_get_channels(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if ((channels != 3 && channels != 4) || rowBytes != width * channels) png_error(png, "an unexpected pixel layout");
    bool allocated = true;
    try {
        image.pixels.resize(rowBytes * height);
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        allocated = false;  // jumping out of the handler would leave the exception alive
    }
    if (!allocated) {
        std::snprintf(source.error, sizeof source.error, "not enough memory for %u x %u pixels",
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
        png_longjmp(png, 1);
    }
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.pixels.data() + (height - 1 - y) * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    image.width = width;
    image.height = height;
    image.components = alpha ? 4 : 3;
    if (channels == 4 && !alpha) {
        // In place: each RGB triple lands at or before the RGBA it comes from.
        const std::size_t count = static_cast<std::size_t>(width) * height;
        unsigned char* p = image.pixels.data();
        for (std::size_t i = 0; i < count; ++i) std::memmove(p + 3 * i, p + 4 * i, 3);
        image.pixels.resize(count * 3);
    }
    return true;
}
