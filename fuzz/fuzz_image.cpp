// Arbitrary bytes as an image file through the check that decides whether
// the game can use it, which decodes it with the game's own loaders (its PNG
// reader, SDL_image for the rest). The first byte picks the name it is
// checked under (the extension matters for TGA); the rest is the file. Any out-of-range
// read or write, leak or undefined behaviour is a finding, and so is an
// allocation past the fuzzer's limit: no image may make the check decode
// more than the size it is given (small here, to keep each run quick).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/rvconvert/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const names[] = {"a.png", "a.tga", "a.jpg", "a.bmp", "a.gif", "a"};
    const std::string name = names[data[0] % (sizeof names / sizeof names[0])];
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    std::string reason;
    unsigned width = 0, height = 0;
    constexpr std::uint32_t kMaxSide = 256;
    if (rvconvert::ImageCodec::check(bytes, name, reason, &width, &height, kMaxSide)) {
        if (width > kMaxSide || height > kMaxSide) std::abort();
    } else if (reason.empty()) {
        std::abort();  // a refusal always says why
    }
    return 0;
}
