// Arbitrary bytes as a glTF file (text or GLB) through the check that runs
// before the importer. A file it fixes must pass the check again and need
// no second fix. Any out-of-range read or write, leak or undefined
// behaviour is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/rvconvert/GltfCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::string error;
    std::vector<std::uint8_t> fixed;
    if (!rvconvert::GltfCheck::check(bytes, error, fixed)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    if (fixed.empty()) return 0;
    std::vector<std::uint8_t> again;
    if (!rvconvert::GltfCheck::check(fixed, error, again) || !again.empty()) std::abort();
    return 0;
}
