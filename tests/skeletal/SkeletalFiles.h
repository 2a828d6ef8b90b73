#ifndef VELMORAK_TESTS_SKELETAL_SKELETALFILES_H
#define VELMORAK_TESTS_SKELETAL_SKELETALFILES_H

// Fixtures for the model library's tests: a private directory for the small
// .rvm/.rva files each test writes, a capture of standard output (where the
// library reports), matrix builders and ways to empty the process-wide caches.

#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "RvFormat.h"

// A fresh directory under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path(const std::string& name) const;  // the full name of a file in it
    // Writes bytes to the file and returns its full name.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::string _dir;
};

// Collects what is written to std::cout while it lives.
class CoutCapture {
public:
    CoutCapture();
    ~CoutCapture();
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;

    std::string text() const { return _buffer.str(); }
    std::vector<std::string> lines() const;

private:
    std::ostringstream _buffer;
    std::streambuf* _previous;
};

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
