#ifndef VELMORAK_TESTS_SKELETAL_SKELETALFILES_H
#define VELMORAK_TESTS_SKELETAL_SKELETALFILES_H

// Fixtures for the model library's tests: matrix builders, a patch of the
// bytes of an encoded file, and ways to empty the process-wide caches. The
// tests write their small .rvm/.rva files into a ScratchDir and read the
// library's reports with CoutCapture (standard output), both included here.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/CoutCapture.h"
#include "tools/rvformat/RvFormat.h"
#include "tests/support/ScratchDir.h"

rvformat::Matrix16 translation(float x, float y, float z);
// Row-vector convention: rows 0..2 hold the images of the axes, row 3 the offset.
rvformat::Matrix16 matrixOf(const float rows[4][3]);

// Overwrites the little-endian u32 at offset.
void patchU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

// Balances every outstanding instance() of a cache, so it is destroyed and the
// next instance() starts an empty one. (release() does nothing once the cache
// is gone, so calling it more often than needed is harmless.)
void dropMeshCache();
void dropAnimCache();

#endif
