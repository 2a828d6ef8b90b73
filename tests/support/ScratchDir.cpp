#include "ScratchDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    _previous = fs::current_path().string();
    std::string pattern = (fs::temp_directory_path() / "velmorak-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    _path = buffer.data();
    fs::current_path(_path);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    fs::current_path(_previous, ignored);
    fs::remove_all(_path, ignored);
}

void ScratchDir::makeDirs(const std::string& relative) const {
    fs::create_directories(fs::path(_path) / relative);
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
        return !error;
    }
    return false;
}
