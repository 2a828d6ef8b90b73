/*
 * Tests left() before touching a byte and moves _offset only on success, so a failed read leaves
 * both the position and the output as they were.
 */
#include "tools/rvinfo/ByteCursor.h"

#include <cstring>

bool ByteCursor::fits(std::uint64_t count, std::uint64_t recordSize) const {
    if (recordSize == 0) return true;
    // Division rounds down and cannot overflow: 10 bytes left hold 2 records of 4 bytes, so a
    // count of 3 fails.
    return count <= left() / recordSize;
}

bool ByteCursor::u16(std::uint16_t& out) {
    if (left() < 2) return false;
    out = static_cast<std::uint16_t>(_bytes[_offset] | (_bytes[_offset + 1] << 8));
    _offset += 2;
    return true;
}

bool ByteCursor::u32(std::uint32_t& out) {
    if (left() < 4) return false;
    out = 0;
    for (int i = 3; i >= 0; --i) out = (out << 8) | _bytes[_offset + i];
    _offset += 4;
    return true;
}

bool ByteCursor::f32(float& out) {
    std::uint32_t v;
    if (!u32(v)) return false;
    std::memcpy(&out, &v, sizeof out);
    return true;
}

bool ByteCursor::skip(std::size_t n) {
    if (left() < n) return false;
    _offset += n;
    return true;
}
