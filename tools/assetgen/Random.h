#ifndef VELMORAK_ASSETGEN_RANDOM_H
#define VELMORAK_ASSETGEN_RANDOM_H

#include <cstdint>

// A small deterministic generator (xorshift32), so that every run paints the
// same sprinkles and speckles: next() is in [0, 1), from the low 24 bits.
// The seed must not be 0.
struct Random {
    std::uint32_t state;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state & 0xFFFFFF) / static_cast<double>(0x1000000);
    }
};

#endif
