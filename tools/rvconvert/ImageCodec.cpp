#include "tools/rvconvert/ImageCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>

#include <jpeglib.h>
#include <png.h>

namespace rvconvert {

namespace {

constexpr unsigned kMaxSide = 32768;  // larger than any texture the game can upload

unsigned u16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool endsWithTga(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& ch : ext) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return ext == ".tga";
}

bool fail(std::string& reason, const std::string& why) {
    reason = why;
    return false;
}

bool checkPng(const std::vector<std::uint8_t>& bytes, std::string& reason, unsigned& width, unsigned& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return fail(reason, std::string("PNG: ") + image.message);
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        png_image_free(&image);
        return fail(reason, "PNG: " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                                " pixels is not a texture size");
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        return fail(reason, "PNG: " + message);
    }
    width = image.width, height = image.height;
    return true;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegFatal(j_common_ptr info) {
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

// libjpeg goes on past damaged data with a warning; a texture that would
// draw as a smear counts as broken here.
void jpegMessage(j_common_ptr info, int level) {
    if (level < 0) jpegFatal(info);
}

bool checkJpeg(const std::vector<std::uint8_t>& bytes, std::string& reason, unsigned& width, unsigned& height) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFatal;
    error.manager.emit_message = jpegMessage;
    error.message[0] = '\0';
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return fail(reason, std::string("JPEG: ") + error.message);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    if (info.output_width > kMaxSide || info.output_height > kMaxSide) {
        jpeg_destroy_decompress(&info);
        return fail(reason, "JPEG: too large for a texture");
    }
    // The row lives in libjpeg's own pool, which a failure frees with the rest.
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, row, 1);
    width = info.output_width, height = info.output_height;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool checkTga(const std::vector<std::uint8_t>& b, std::string& reason, unsigned& width, unsigned& height) {
    if (b.size() < 18) return fail(reason, "TGA: shorter than its header");
    const unsigned idLength = b[0], mapType = b[1], type = b[2];
    const unsigned mapLength = u16(b, 5), mapBits = b[7];
    width = u16(b, 12), height = u16(b, 14);
    const unsigned bits = b[16];
    const bool rle = type >= 9;
    const unsigned kind = rle ? type - 8 : type;  // 1 colour-mapped, 2 true colour, 3 grey
    if (kind < 1 || kind > 3 || (rle && type > 11)) return fail(reason, "TGA: image type " + std::to_string(type) + " is not read");
    if (width == 0 || height == 0) return fail(reason, "TGA: no pixels");
    if (kind == 1 && (mapType != 1 || bits != 8 || mapLength == 0 ||
                      (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)))
        return fail(reason, "TGA: a colour map of this kind is not read");
    if (kind == 2 && bits != 15 && bits != 16 && bits != 24 && bits != 32)
        return fail(reason, "TGA: " + std::to_string(bits) + " bits per pixel are not read");
    if (kind == 3 && bits != 8) return fail(reason, "TGA: grey images of " + std::to_string(bits) + " bits are not read");
    std::size_t at = 18 + idLength + (mapType == 1 ? static_cast<std::size_t>(mapLength) * ((mapBits + 7) / 8) : 0);
    const std::size_t pixelBytes = (bits + 7) / 8;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    if (!rle) {
        if (at + pixels * pixelBytes > b.size()) return fail(reason, "TGA: the file ends before its last pixel");
        return true;
    }
    for (std::size_t done = 0; done < pixels;) {
        if (at >= b.size()) return fail(reason, "TGA: the file ends before its last pixel");
        const unsigned packet = b[at++];
        const std::size_t count = (packet & 0x7F) + 1;
        if (done + count > pixels) return fail(reason, "TGA: a run goes past the last pixel");
        const std::size_t size = packet & 0x80 ? pixelBytes : count * pixelBytes;
        if (at + size > b.size()) return fail(reason, "TGA: the file ends before its last pixel");
        at += size;
        done += count;
    }
    return true;
}

bool checkBmp(const std::vector<std::uint8_t>& b, std::string& reason, unsigned& width, unsigned& height) {
    if (b.size() < 26) return fail(reason, "BMP: shorter than its header");
    const std::uint32_t offset = u32(b, 10), header = u32(b, 14);
    long long w, h;
    unsigned bits, compression = 0, colours = 0;
    if (header == 12) {
        w = u16(b, 18), h = u16(b, 20), bits = u16(b, 24);
    } else if (header >= 40 && 14 + static_cast<std::size_t>(header) <= b.size()) {
        w = static_cast<std::int32_t>(u32(b, 18)), h = static_cast<std::int32_t>(u32(b, 22));
        bits = u16(b, 28), compression = u32(b, 30), colours = u32(b, 46);
    } else {
        return fail(reason, "BMP: a header of " + std::to_string(header) + " bytes is not read");
    }
    if (h < 0) h = -h;  // rows top down
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return fail(reason, "BMP: not a texture size");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return fail(reason, "BMP: " + std::to_string(bits) + " bits per pixel are not read");
    if (compression != 0 && compression != 3) return fail(reason, "BMP: compressed pixels are not read");
    if (bits <= 8) {
        const std::size_t entries = colours ? colours : (1u << bits);
        if (colours > (1u << bits) || 14 + header + entries * (header == 12 ? 3 : 4) > b.size())
            return fail(reason, "BMP: the colour table is cut short");
    }
    const std::size_t rowBytes = ((static_cast<std::size_t>(w) * bits + 31) / 32) * 4;
    if (offset < 14 + header || offset + rowBytes * static_cast<std::size_t>(h) > b.size())
        return fail(reason, "BMP: the file ends before its last pixel");
    width = static_cast<unsigned>(w), height = static_cast<unsigned>(h);
    return true;
}

void appendBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

}  // namespace

bool ImageCodec::check(const std::vector<std::uint8_t>& bytes, const std::string& name, std::string& reason,
                       unsigned* widthOut, unsigned* heightOut) {
    unsigned width = 0, height = 0;
    bool ok;
    static const std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), pngSignature, 8) == 0) ok = checkPng(bytes, reason, width, height);
    else if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        ok = checkJpeg(bytes, reason, width, height);
    else if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') ok = checkBmp(bytes, reason, width, height);
    else if (endsWithTga(name)) ok = checkTga(bytes, reason, width, height);
    else ok = fail(reason, bytes.empty() ? "the image is empty" : "not a PNG, JPEG, TGA or BMP image");
    if (ok && widthOut) *widthOut = width;
    if (ok && heightOut) *heightOut = height;
    return ok;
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
