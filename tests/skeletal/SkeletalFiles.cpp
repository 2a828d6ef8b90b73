#include "SkeletalFiles.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "AnimCacher.h"
#include "MeshCacher.h"

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "velmorak-skel-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    _dir = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(_dir, ignored);
}

std::string TempDir::path(const std::string& name) const {
    return _dir + "/" + name;
}

std::string TempDir::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string full = path(name);
    fs::create_directories(fs::path(full).parent_path());
    if (!rvformat::writeFile(full, bytes)) throw std::runtime_error("cannot write " + full);
    return full;
}

CoutCapture::CoutCapture() : _previous(std::cout.rdbuf(_buffer.rdbuf())) {}

CoutCapture::~CoutCapture() {
    std::cout.rdbuf(_previous);
}

std::vector<std::string> CoutCapture::lines() const {
    std::vector<std::string> out;
    std::istringstream in(_buffer.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

rvformat::Matrix16 translation(float x, float y, float z) {
    rvformat::Matrix16 m = rvformat::identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

rvformat::Matrix16 matrixOf(const float rows[4][3]) {
    rvformat::Matrix16 m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) m[r * 4 + c] = rows[r][c];
    m[15] = 1.0f;
    return m;
}

void patchU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

void dropMeshCache() {
    for (int i = 0; i < 100000; ++i) rv::MeshCacher::release();
}

void dropAnimCache() {
    for (int i = 0; i < 100000; ++i) rv::AnimCacher::release();
}
