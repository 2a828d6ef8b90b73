#include "ByteReader.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace rv {

bool ByteReader::ReadFile(const std::string& filename, std::vector<unsigned char>& bytes) {
    std::ifstream file(filename, std::ios::binary);
    if (!file) return false;

    // One read of the size the file system reports, then chunks for whatever
    // it did not report (a file that grew, a pipe). Directories and other
    // oddities report no size and read as empty.
    std::error_code ec;
    std::uintmax_t expected = std::filesystem::file_size(filename, ec);
    if (ec) expected = 0;
    bytes.clear();
    std::size_t have = 0;
    if (expected > 0 && expected < bytes.max_size()) {
        bytes.resize(static_cast<std::size_t>(expected));
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        have = static_cast<std::size_t>(file.gcount());
    }
    if (file && file.peek() != std::char_traits<char>::eof()) {
        const std::size_t chunk = 1 << 16;
        for (;;) {
            bytes.resize(have + chunk);
            file.read(reinterpret_cast<char*>(bytes.data() + have), static_cast<std::streamsize>(chunk));
            const std::size_t got = static_cast<std::size_t>(file.gcount());
            have += got;
            if (got < chunk || !file) break;
        }
    }
    bytes.resize(have);
    return true;
}

}  // namespace rv
