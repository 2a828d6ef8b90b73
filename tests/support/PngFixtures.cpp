/*
 * Builds PNG files in memory by two routes. write() has libpng encode a made-up image and collects
 * the output through a callback, while chunk() and file() assemble a stream by hand with a CRC
 * computed here. chunksOf() takes a stream apart again, and spinningFile() joins the routes by
 * encoding, splitting and reassembling. The samples come from a fixed seed, so equal arguments
 * give equal pixels.
 */
#include "tests/support/PngFixtures.h"

#include <png.h>

#include <csetjmp>

namespace pngfixtures {
namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A vector needs no flushing, but given a null callback libpng would fall back on one that treats
// the io pointer as a FILE*.
void flush(png_structp) {}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so it switches
        // the polynomial on or off.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

int channelsOf(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;  // grey, palette
    }
}

}  // namespace

Bytes write(const Kind& kind) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const int channels = channelsOf(kind.colourType);
    // Rounded up, since each row starts on a whole byte: 7 grey pixels of 2 bits take (14 + 7) / 8
    // = 2 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(kind.width) * channels * kind.bitDepth + 7) / 8;
    const int entries = kind.colourType == PNG_COLOR_TYPE_PALETTE ? 1 << kind.bitDepth : 0;
    std::vector<png_color> palette(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        palette[i] = png_color{static_cast<png_byte>(37 * i + 11), static_cast<png_byte>(255 - 23 * i),
                               static_cast<png_byte>(91 * i + 5)};
    }
    std::vector<Bytes> rows(kind.height, Bytes(rowBytes));
    std::vector<png_bytep> rowPointers;
    unsigned value = 7;
    for (Bytes& row : rows) {
        for (std::uint8_t& b : row) b = static_cast<std::uint8_t>(value = value * 1103515245u + 12345u, value >> 16);
        rowPointers.push_back(row.data());
    }
    if (entries == 0) {
        // The first pixel is the colour a colour key names.
        const int bytes = kind.bitDepth == 16 ? 2 : 1;
        for (int c = 0; c < channels * bytes; ++c) rows[0][c] = 0;
        // 16-bit samples are stored high byte first, so the value goes into the second byte: RGB
        // starts 0 1 0 2 0 3.
        for (int c = 0; c < channels; ++c) rows[0][c * bytes + bytes - 1] = static_cast<std::uint8_t>(c + 1);
        // Below 8 bits the leftmost pixel sits in the high bits: at depth 2, 1 << 6 = 0x40 is a 1
        // followed by three zeros.
        if (kind.bitDepth < 8) rows[0][0] = static_cast<std::uint8_t>(1 << (8 - kind.bitDepth));
    }
    // libpng reports an error by jumping back to here; the caller then gets an empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append, flush);
    png_set_IHDR(png, info, kind.width, kind.height, kind.bitDepth, kind.colourType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (entries > 0) png_set_PLTE(png, info, palette.data(), entries);
    if (!kind.transparency.empty()) {
        if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, kind.transparency.data(), static_cast<int>(kind.transparency.size()), nullptr);
        } else {
            png_color_16 key{};
            key.gray = 1, key.red = 1, key.green = 2, key.blue = 3;
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    if (kind.gamma != 0) png_set_gAMA_fixed(png, info, static_cast<png_fixed_point>(kind.gamma));
    png_write_info(png, info);
    if (kind.interlaced) png_set_interlace_handling(png);
    png_write_image(png, rowPointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes chunk(const std::string& type, const Bytes& data) {
    Bytes b;
    put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), type.begin(), type.end());
    b.insert(b.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length, hence the 4 bytes skipped.
    put32(b, crc32(b.data() + 4, b.size() - 4));
    return b;
}

Bytes file(const std::vector<Bytes>& chunks) {
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
    return b;
}

std::vector<Bytes> chunksOf(const Bytes& png) {
    std::vector<Bytes> chunks;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::size_t length = static_cast<std::size_t>(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 |
                                   png[at + 3];
        // The loop condition keeps this subtraction from wrapping. A chunk that claims more data
        // than is left ends the list and is itself left out; CRCs are not checked.
        if (length > png.size() - at - 12) break;
        chunks.emplace_back(png.begin() + static_cast<long>(at), png.begin() + static_cast<long>(at + 12 + length));
        at += 12 + length;
    }
    return chunks;
}

Bytes spinningFile() {
    Kind kind;
    kind.width = 4, kind.height = 4;
    std::vector<Bytes> chunks;
    for (const Bytes& c : chunksOf(write(kind))) {
        const std::string type(c.begin() + 4, c.begin() + 8);
        if (type == "IDAT") {
            // Going through chunk() gives the halved data a matching length and CRC. The break
            // below then drops the second half and IEND, so the empty IDAT comes last.
            chunks.push_back(chunk("IDAT", Bytes(c.begin() + 8, c.begin() + 8 + static_cast<long>(c.size() - 12) / 2)));
            chunks.push_back(chunk("IDAT", {}));
            break;
        }
        chunks.push_back(c);
    }
    return file(chunks);
}

}  // namespace pngfixtures
