/*
 * Judges an image file by its first bytes before a decoder gets it. problem() loads the start of
 * the file, picks a format by signature, or by name for TGA, and takes width and height from that
 * format's header; for a JPEG, jpegSize() has to walk the segments to find them. The sizes then
 * meet one shared limit check, and an empty string means no objection. The byte readers index
 * without a bounds check, so their callers first compare the buffer's size with the last offset
 * they need.
 */
#include "render/ImageHeader.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <fstream>
#include <vector>

#include "render/PngImage.h"

namespace {

constexpr std::size_t kMostRead = 64 * 1024;

std::uint32_t be16(const std::vector<unsigned char>& b, std::size_t at) {
    return std::uint32_t{b[at]} << 8 | b[at + 1];
}
std::uint32_t be32(const std::vector<unsigned char>& b, std::size_t at) {
    return be16(b, at) << 16 | be16(b, at + 2);
}
std::uint32_t le16(const std::vector<unsigned char>& b, std::size_t at) {
    return std::uint32_t{b[at + 1]} << 8 | b[at];
}
std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
    return le16(b, at + 2) << 16 | le16(b, at);
}

bool endsWithTga(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    // The lambda takes unsigned char because tolower() is undefined for negative values, which a
    // non-ASCII name can hold where char is signed.
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
    return end == ".tga";
}

// The width and height of a JPEG's first frame header (SOF0..SOF15 but for
// DHT, JPG and DAC), walking the marker segments that come before it.
bool jpegSize(const std::vector<unsigned char>& b, std::uint32_t& width, std::uint32_t& height) {
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF) return false;
        const unsigned marker = b[at + 1];
        if (marker == 0xFF) { ++at; continue; }  // fill byte
        // These markers stand alone without a length, so the bytes after them must not be read as
        // one.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) { at += 2; continue; }
        const std::size_t length = be16(b, at + 2);
        if (length < 2) return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (at + 9 > b.size()) return false;
            height = be16(b, at + 5);
            width = be16(b, at + 7);
            return true;
        }
        if (marker == 0xDA || marker == 0xD9) return false;  // scan data before any frame header
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16 is
        // followed by one at 20.
        at += 2 + length;
    }
    return false;
}

}  // namespace

std::string ImageHeader::problem(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};  // the decoder says why it cannot open it, as for any file
    std::vector<unsigned char> b(kMostRead);
    in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
    b.resize(static_cast<std::size_t>(in.gcount()));

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool known = false;
    if (b.size() >= 24 && PngImage::hasSignature(b.data(), b.size())) {
        width = be32(b, 16);
        height = be32(b, 20);
        known = true;
    } else if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) {
        if (!jpegSize(b, width, height)) return "a JPEG image without a frame header in its first 64 KiB";
        known = true;
    } else if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
        width = le32(b, 18);
        const std::uint32_t rawHeight = le32(b, 22);  // negative for a top-down BMP
        // Unsigned negation cannot overflow: 0xFFFFFF00 gives 256, and 0x80000000 stays
        // 2147483648, which the limit below refuses.
        height = rawHeight & 0x80000000u ? 0u - rawHeight : rawHeight;
        known = true;
    } else if (b.size() >= 18 && endsWithTga(path)) {
        // Tested last, so a file named .tga that starts like a JPEG is measured as a JPEG.
        width = le16(b, 12);
        height = le16(b, 14);
        known = true;
    }
    if (!known) return "not a PNG, JPEG, BMP or TGA image";
    if (width == 0 || height == 0) return "an image without pixels";
    if (width > kMaxSide || height > kMaxSide) {
        return std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
               std::to_string(kMaxSide) + " a side the game loads";
    }
    return {};
}
