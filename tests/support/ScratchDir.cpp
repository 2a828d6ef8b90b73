/*
 * Creates a uniquely named folder, writes test files into it and deletes it in the destructor. An
 * empty _previous means that enter() has not run, and both enter() and the destructor go by that.
 */
#include "tests/support/ScratchDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "velmorak-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder like " + pattern);
    _path = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // Leaves the folder before deleting it; the error_code overloads keep filesystem errors from
    // throwing out of a destructor.
    if (!_previous.empty()) fs::current_path(_previous, ignored);
    fs::remove_all(_path, ignored);
}

void ScratchDir::enter() {
    // A second call would otherwise record the scratch folder itself as the one to return to.
    if (!_previous.empty()) return;
    _previous = fs::current_path().string();
    fs::current_path(_path);
}

void ScratchDir::makeDirs(const std::string& relative) const {
    fs::create_directories(fs::path(_path) / relative);
}

std::string ScratchDir::write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
    const std::string full = *this / relative;
    fs::create_directories(fs::path(full).parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one check after flushing
    // covers them too.
    if (!out.flush()) throw std::runtime_error("cannot write " + full);
    return full;
}

bool ScratchDir::installFont() const {
    // DejaVu from Debian's fonts-dejavu-core.
    const char* candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                "/usr/share/fonts/TTF/DejaVuSans.ttf"};
    for (const char* font : candidates) {
        if (!fs::exists(font)) continue;
        makeDirs("data");
        std::error_code error;
        fs::copy_file(font, fs::path(_path) / "data" / "WAR2.TTF",
                      fs::copy_options::overwrite_existing, error);
        // The first font that exists decides: if its copy fails, the next candidate is not tried.
        return !error;
    }
    return false;
}
