#include "skeletal/ByteReader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace rv {

ByteReader::Found ByteReader::ReadFile(const std::string& filename, std::uint16_t mark, std::size_t maxBytes,
                                       File& out) {
    out = File();
    std::ifstream file(filename, std::ios::binary);
    if (!file) return Found::CannotOpen;

    // The first two bytes decide whether anything more is read.
    unsigned char head[2] = {0, 0};
    file.read(reinterpret_cast<char*>(head), sizeof head);
    if (file.gcount() != static_cast<std::streamsize>(sizeof head)) return Found::OtherMark;
    out.mark = Load16(head);
    if (out.mark != mark) return Found::OtherMark;

    // Then the size the file system reports, against the bound, before any
    // room is taken for it. One read of that size, then chunks for whatever
    // it did not report (a file that grew, a pipe), never past the bound.
    // The buffer is not cleared first: every byte of it that counts is read
    // into.
    std::error_code ec;
    const std::uintmax_t reported = std::filesystem::file_size(filename, ec);
    if (!ec && reported > maxBytes) {
        out.fileSize = reported;
        return Found::TooLarge;
    }
    std::size_t capacity = ec ? sizeof head : std::max<std::size_t>(sizeof head, static_cast<std::size_t>(reported));
    out.data.reset(new unsigned char[capacity]);
    std::memcpy(out.data.get(), head, sizeof head);
    out.size = sizeof head;
    for (;;) {
        if (out.size < capacity) {
            file.read(reinterpret_cast<char*>(out.data.get() + out.size), static_cast<std::streamsize>(capacity - out.size));
            out.size += static_cast<std::size_t>(file.gcount());
        }
        if (!file || file.peek() == std::char_traits<char>::eof()) break;
        if (out.size == maxBytes) {
            out = File();
            out.mark = mark;
            out.fileSize = std::uintmax_t{maxBytes} + 1;
            return Found::TooLarge;
        }
        const std::size_t grown = std::min(maxBytes, std::max<std::size_t>(2 * capacity, 1 << 16));
        std::unique_ptr<unsigned char[]> bigger(new unsigned char[grown]);
        std::memcpy(bigger.get(), out.data.get(), out.size);
        out.data = std::move(bigger);
        capacity = grown;
    }
    return Found::Read;
}

}  // namespace rv
