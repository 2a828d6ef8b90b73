#ifndef VELMORAK_RVINFO_BYTECURSOR_H
#define VELMORAK_RVINFO_BYTECURSOR_H

// Little-endian reads over a byte buffer that never run past its end: each
// read says whether the bytes were there, and fits() answers, before a loop,
// whether count records of a given size are left (in 64-bit arithmetic, so
// no count in a file can overflow it).

#include <cstddef>
#include <cstdint>
#include <vector>

class ByteCursor {
public:
    explicit ByteCursor(const std::vector<std::uint8_t>& bytes) : _bytes(bytes) {}

    std::size_t offset() const { return _offset; }
    std::size_t left() const { return _bytes.size() - _offset; }
    bool fits(std::uint64_t count, std::uint64_t recordSize) const;

    bool u16(std::uint16_t& out);
    bool u32(std::uint32_t& out);
    bool f32(float& out);
    bool skip(std::size_t n);

private:
    const std::vector<std::uint8_t>& _bytes;
    std::size_t _offset = 0;
};

#endif
