#include "skeletal/ByteReader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace rv {

bool ByteReader::ReadFile(const std::string& filename, File& out) {
    std::ifstream file(filename, std::ios::binary);
    if (!file) return false;

    // One read of the size the file system reports, then chunks for whatever
    // it did not report (a file that grew, a pipe). Directories and other
    // oddities report no size and read as empty. The buffer is not cleared
    // first: every byte of it that counts is read into.
    std::error_code ec;
    std::uintmax_t expected = std::filesystem::file_size(filename, ec);
    if (ec || expected > (std::uintmax_t(1) << 40)) expected = 0;

    std::size_t capacity = static_cast<std::size_t>(expected);
    out.data.reset(capacity ? new unsigned char[capacity] : nullptr);
    out.size = 0;
    if (capacity != 0) {
        file.read(reinterpret_cast<char*>(out.data.get()), static_cast<std::streamsize>(capacity));
        out.size = static_cast<std::size_t>(file.gcount());
    }
    while (file && file.peek() != std::char_traits<char>::eof()) {
        if (out.size == capacity) {
            const std::size_t grown = capacity ? 2 * capacity : (1 << 16);
            std::unique_ptr<unsigned char[]> bigger(new unsigned char[grown]);
            if (out.size) std::memcpy(bigger.get(), out.data.get(), out.size);
            out.data = std::move(bigger);
            capacity = grown;
        }
        file.read(reinterpret_cast<char*>(out.data.get() + out.size), static_cast<std::streamsize>(capacity - out.size));
        out.size += static_cast<std::size_t>(file.gcount());
    }
    return true;
}

}  // namespace rv
