#include "ByteReader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace rv {

bool ByteReader::ReadFile(const std::string& filename, File& out, Placement place) {
    std::ifstream file(filename, std::ios::binary);
    if (!file) return false;

    // The head first when the bytes are to be placed; then one read of the
    // size the file system reports, then chunks for whatever it did not
    // report (a file that grew, a pipe). Directories and other oddities
    // report no size and read as empty. The buffer is not cleared first:
    // every byte of it that counts is read into.
    std::error_code ec;
    std::uintmax_t expected = std::filesystem::file_size(filename, ec);
    if (ec || expected > (std::uintmax_t(1) << 40)) expected = 0;

    unsigned char head[kHeadBytes];
    std::size_t headSize = 0;
    out.offset = 0;
    if (place && expected != 0) {
        const std::uintmax_t headWanted = std::min<std::uintmax_t>(expected, kHeadBytes);
        file.read(reinterpret_cast<char*>(head), static_cast<std::streamsize>(headWanted));
        headSize = static_cast<std::size_t>(file.gcount());
        out.offset = place(head, headSize) & 15u;
    }

    std::size_t capacity = static_cast<std::size_t>(std::max<std::uintmax_t>(expected, headSize));
    out.data.reset(capacity ? new unsigned char[out.offset + capacity] : nullptr);
    out.size = headSize;
    if (headSize) std::memcpy(out.data.get() + out.offset, head, headSize);
    if (capacity > out.size) {
        file.read(reinterpret_cast<char*>(out.data.get() + out.offset + out.size),
                  static_cast<std::streamsize>(capacity - out.size));
        out.size += static_cast<std::size_t>(file.gcount());
    }
    while (file && file.peek() != std::char_traits<char>::eof()) {
        if (out.size == capacity) {
            const std::size_t grown = capacity ? 2 * capacity : (1 << 16);
            std::unique_ptr<unsigned char[]> bigger(new unsigned char[out.offset + grown]);
            if (out.size) std::memcpy(bigger.get() + out.offset, out.data.get() + out.offset, out.size);
            out.data = std::move(bigger);
            capacity = grown;
        }
        file.read(reinterpret_cast<char*>(out.data.get() + out.offset + out.size),
                  static_cast<std::streamsize>(capacity - out.size));
        out.size += static_cast<std::size_t>(file.gcount());
    }
    return true;
}

}  // namespace rv
