#ifndef VELMORAK_RVINFO_ANIMCHECKER_H
#define VELMORAK_RVINFO_ANIMCHECKER_H

// Reads a .rva animation file byte by byte, checking the keyframe and bone
// counts against the bytes that are there, and reports its figures and
// every problem: a file that ends early, keyframes without bones, fewer than
// two keyframes (nothing the player can step through), matrices that are
// not finite or whose column 3 is not (0, 0, 0, 1), and a loop whose last
// keyframe is not its first pose again (compared, as the game sees them,
// with the root's translation taken out).

#include <cstdint>
#include <vector>

#include "tools/rvinfo/Report.h"

class AnimChecker {
public:
    // bones receives the bone count (0 when the file has none or is unreadable).
    static Report inspect(const std::vector<std::uint8_t>& bytes, std::uint32_t& bones);
    // Largest difference of one matrix element for a loop to count as closed.
    static constexpr double kLoopTolerance = 1e-4;
};

#endif
