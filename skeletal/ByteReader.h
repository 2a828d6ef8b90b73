#ifndef VELMORAK_SKELETAL_BYTEREADER_H
#define VELMORAK_SKELETAL_BYTEREADER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace rv {

// A cursor over bytes held in memory, decoding the little-endian fields of
// the library's formats; the readers of the library and the checks of
// rvinfo both read through it. Every read first checks the bytes left; a
// read that does not fit consumes nothing and answers false. Fits() answers,
// before a loop, whether count records of a given size are left, in 64-bit
// arithmetic, so no count read from a file can overflow it.
//
// Fields are decoded byte by byte, the same on every machine; compilers turn
// each decoding into a single load where the machine is little-endian.
//
// ReadFile() brings a file of the formats into memory, looking at its first
// two bytes and its size before it reads or allocates anything else.
class ByteReader {
public:
    ByteReader(const unsigned char* data, std::size_t size) : begin(data), cur(data), end(data + size) {}

    std::size_t Left() const { return static_cast<std::size_t>(end - cur); }
    std::size_t Offset() const { return static_cast<std::size_t>(cur - begin); }

    // Whether count records of recordBytes each are left; a record of no
    // bytes always fits.
    bool Fits(std::uint64_t count, std::uint64_t recordBytes) const {
        return recordBytes == 0 || count <= Left() / recordBytes;
    }

    bool U16(std::uint16_t& out) {
        if (Left() < 2) return false;
        out = Load16(cur);
        cur += 2;
        return true;
    }

    bool U32(std::uint32_t& out) {
        if (Left() < 4) return false;
        out = Load32(cur);
        cur += 4;
        return true;
    }

    bool F32(float& out) {
        if (Left() < 4) return false;
        out = LoadF32(cur);
        cur += 4;
        return true;
    }

    // Copies n bytes out; false (and nothing consumed) when fewer are left.
    bool Bytes(void* out, std::size_t n) {
        if (Left() < n) return false;
        if (n != 0) std::memcpy(out, cur, n);
        cur += n;
        return true;
    }

    // Steps over n bytes; false (and nothing consumed) when fewer are left.
    bool Skip(std::size_t n) {
        if (Left() < n) return false;
        cur += n;
        return true;
    }

    // The next n bytes, consumed; only for n <= Left().
    const unsigned char* Take(std::size_t n) {
        const unsigned char* p = cur;
        cur += n;
        return p;
    }

    static std::uint16_t Load16(const unsigned char* p) {
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }

    static std::uint32_t Load32(const unsigned char* p) {
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }

    static float LoadF32(const unsigned char* p) {
        const std::uint32_t bits = Load32(p);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    // n consecutive f32 fields.
    static void LoadF32s(float* out, const unsigned char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) out[i] = LoadF32(p + 4 * i);
    }

    // n consecutive u32 fields.
    static void Load32s(std::uint32_t* out, const unsigned char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) out[i] = Load32(p + 4 * i);
    }

    // What ReadFile found, and what it holds.
    enum class Found {
        Read,        // the whole file: data, size
        CannotOpen,  // nothing
        OtherMark,   // the file does not start with the mark: mark holds the
                     // word it starts with (0 when it is shorter than two
                     // bytes); nothing else is read
        TooLarge,    // it starts with the mark but holds more than maxBytes:
                     // fileSize says how many (at least maxBytes + 1); nothing
                     // is kept
    };

    // The content of a file: size bytes at data.
    struct File {
        std::unique_ptr<unsigned char[]> data;
        std::size_t size = 0;
        std::uint16_t mark = 0;         // its first two bytes, as a u16
        std::uintmax_t fileSize = 0;    // for TooLarge: its size in bytes
        const unsigned char* bytes() const { return data.get(); }
    };

    // Reads a file of the formats: its first two bytes, then only when they
    // are `mark`, and only as long as the file holds at most maxBytes, the
    // rest. Directories and other oddities read as empty (OtherMark).
    static Found ReadFile(const std::string& filename, std::uint16_t mark, std::size_t maxBytes, File& file);

private:
    const unsigned char* begin;
    const unsigned char* cur;
    const unsigned char* end;
};

}  // namespace rv

#endif
