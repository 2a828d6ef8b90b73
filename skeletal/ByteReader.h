#ifndef VELMORAK_SKELETAL_BYTEREADER_H
#define VELMORAK_SKELETAL_BYTEREADER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace rv {

// A cursor over a file held in memory, decoding the little-endian fields of
// the library's formats. Every read first checks the bytes left; a read that
// does not fit consumes nothing and answers false.
//
// Fields are decoded byte by byte, the same on every machine; compilers turn
// each decoding into a single load where the machine is little-endian.
class ByteReader {
public:
    ByteReader(const unsigned char* data, std::size_t size) : cur(data), end(data + size) {}

    std::size_t Left() const { return static_cast<std::size_t>(end - cur); }

    bool U16(std::uint16_t& out) {
        if (Left() < 2) return false;
        out = static_cast<std::uint16_t>(cur[0] | (cur[1] << 8));
        cur += 2;
        return true;
    }

    bool U32(std::uint32_t& out) {
        if (Left() < 4) return false;
        out = Load32(cur);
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

    // The next n bytes, consumed; only for n <= Left().
    const unsigned char* Take(std::size_t n) {
        const unsigned char* p = cur;
        cur += n;
        return p;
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

    // The whole content of a file: size bytes at data.
    struct File {
        std::unique_ptr<unsigned char[]> data;
        std::size_t size = 0;
        const unsigned char* bytes() const { return data.get(); }
    };

    // Reads the whole of a file. False when it cannot be opened.
    static bool ReadFile(const std::string& filename, File& file);

private:
    const unsigned char* cur;
    const unsigned char* end;
};

}  // namespace rv

#endif
