#ifndef VELMORAK_FUZZ_FUZZFILES_H
#define VELMORAK_FUZZ_FUZZFILES_H

// What the fuzz targets and the seed writer share: the readers take file
// names, so every input goes through a scratch file; and the fixed partners
// (a skeleton for fuzzed meshes, a mesh for fuzzed animations).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/rvformat/RvFormat.h"

// A per-process scratch file name, in memory-backed storage where there is some.
std::string scratchFile(const std::string& suffix);
// Writes bytes to a file; aborts if it cannot (the fuzz run is then void).
void putFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Four bones over three keyframes, the root moving: a skeleton for any mesh.
rvformat::AnimData fixedSkeleton();
// A two-surface mesh over bones 0, 1, 2 and 5: a skin for any animation.
rvformat::MeshData fixedSkin();

#endif
