/*
 * Checks an .rva animation held in memory and gathers figures, notes and problems in a Report.
 * Fields are read in file order, and a bad header field ends the check at once, because what
 * follows it cannot be interpreted. A body that is cut short does not: the keyframes that are
 * complete are still examined. Each keyframe is checked as stored, then has its root translation
 * removed, and the last one is finally compared with the first to see whether the loop closes.
 */
#include "tools/rvinfo/AnimChecker.h"

#include <cmath>
#include <sstream>
#include <string>

#include "skeletal/ByteReader.h"
#include "skeletal/FileFormats.h"

namespace {

// Streams give six significant digits without trailing zeros, so 2.0 reads "2" where
// std::to_string would give "2.000000".
std::string str(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

using Matrix = float[16];

}  // namespace

// bones stays 0 unless the header is usable; it is set even when no keyframe is complete.
Report AnimChecker::inspect(const std::vector<std::uint8_t>& bytes, std::uint32_t& bones) {
    Report r;
    bones = 0;
    rv::ByteReader in(bytes.data(), bytes.size());
    r.figure("file size", std::to_string(bytes.size()) + " bytes");
    std::uint16_t word = 0;
    if (!in.U16(word)) {
        r.problem("truncated", "the file is shorter than its 2-byte header");
        return r;
    }
    if (word == rv::kAnimMarkSwapped) {
        r.problem("byte order", "the file starts 00 FE: big-endian, which the game does not read");
        return r;
    }
    if (word != rv::kAnimMark) {
        r.problem("not an animation file", "it starts with bytes that are not FE 00");
        return r;
    }
    std::uint32_t numFrames = 0, numBones = 0;
    if (!in.U32(numFrames)) {
        r.problem("truncated", "the file ends before its keyframe count");
        return r;
    }
    r.figure("keyframes", std::to_string(numFrames));
    if (numFrames == 0) {
        r.problem("too few keyframes", "no keyframes: nothing to play");
        return r;
    }
    if (!in.U32(numBones)) {
        r.problem("truncated", "the file ends before its bone count");
        return r;
    }
    r.figure("bones", std::to_string(numBones));
    if (numBones == 0) {
        r.problem("keyframes without bones", std::to_string(numFrames) + " keyframes of 0 bones: there is no root bone");
        return r;
    }
    // Computed in 64 bits: at 64 bytes a matrix, 67108864 bones would wrap to 0 in 32 bits, and
    // this value is a divisor below.
    const std::uint64_t frameSize = std::uint64_t{rv::kMatrixBytes} * numBones;
    std::uint32_t complete = numFrames;
    if (!in.Fits(numFrames, frameSize)) {
        // Rounds down to whole keyframes: 3 keyframes of 2 bones need 384 bytes, and with 300 left
        // 300 / 128 gives 2.
        complete = static_cast<std::uint32_t>(in.Left() / frameSize);
        r.problem("truncated", std::to_string(numFrames) + " keyframes of " + std::to_string(numBones) + " bones need " +
                                   std::to_string(numFrames * frameSize) + " bytes, " + std::to_string(in.Left()) +
                                   " left: only " + std::to_string(complete) + " complete keyframes");
    }
    bones = numBones;
    // Judged by the keyframes present, not by the count in the header.
    if (complete < 2) r.problem("too few keyframes", std::to_string(complete) + " keyframe(s): the player needs at least 2");
    if (complete == 0) return r;
    // From here on one keyframe is known to fit in the file, so its bone
    // count is bounded by the file's size.

    std::vector<float> first(16ull * numBones), current(16ull * numBones);
    // Overwritten at each keyframe after the first, so it ends as the straight offset from first
    // to last, not the length of the path.
    double rootTravel[3] = {0, 0, 0};
    float rootFirst[3] = {0, 0, 0};
    for (std::uint32_t i = 0; i < complete; ++i) {
        // The results of F32 can be ignored, since complete was limited to what the file holds.
        for (std::uint32_t j = 0; j < numBones; ++j)
            for (int e = 0; e < 16; ++e) in.F32(current[16ull * j + e]);
        for (std::uint32_t j = 0; j < numBones; ++j) {
            const float* m = &current[16ull * j];
            const std::string where = "keyframe " + std::to_string(i) + " bone " + std::to_string(j);
            bool finite = true;
            for (int e = 0; e < 16; ++e) finite = finite && std::isfinite(m[e]);
            if (!finite) r.problem("not a number", where + " has an element that is not a finite number");
            else if (m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1)
                r.problem("matrix column 3", where + " has column 3 (" + str(m[3]) + ", " + str(m[7]) + ", " + str(m[11]) +
                                                 ", " + str(m[15]) + "), not (0, 0, 0, 1)");
        }
        // The game takes the root's translation out of every bone.
        const float rx = current[12], ry = current[13], rz = current[14];
        if (i == 0) {
            rootFirst[0] = rx, rootFirst[1] = ry, rootFirst[2] = rz;
        } else {
            rootTravel[0] = rx - rootFirst[0], rootTravel[1] = ry - rootFirst[1], rootTravel[2] = rz - rootFirst[2];
        }
        // rx, ry and rz have to be copies: bone 0 becomes zero in the first pass, and reading it
        // again would leave the other bones unshifted.
        for (std::uint32_t j = 0; j < numBones; ++j) {
            current[16ull * j + 12] -= rx;
            current[16ull * j + 13] -= ry;
            current[16ull * j + 14] -= rz;
        }
        // Kept after the subtraction, so that both sides of the loop comparison are relative to
        // their own root.
        if (i == 0) first = current;
    }
    // current still holds the last complete keyframe. With root translation gone from both, a walk
    // that ends 2 units further on can still close its loop.
    if (complete >= 2) {
        double worst = 0;
        std::uint32_t worstBone = 0;
        for (std::uint32_t j = 0; j < numBones; ++j)
            for (int e = 0; e < 16; ++e) {
                const double d = std::fabs(static_cast<double>(current[16ull * j + e]) - first[16ull * j + e]);
                if (!(d <= worst)) {
                    worst = d;
                    worstBone = j;
                }
            }
        if (!(worst <= kLoopTolerance))
            r.problem("loop does not close", "keyframe " + std::to_string(complete - 1) + " differs from keyframe 0 by " +
                                                 str(worst) + " (bone " + std::to_string(worstBone) + ")");
        // n keyframes span n - 1 intervals: 61 of them last 60 keyframe periods.
        r.figure("length", str((complete - 1) / double{rv::kKeyframesPerSecond}) + " s at " + str(rv::kKeyframesPerSecond) +
                                     " keyframes per second");
        r.figure("root travel", "(" + str(rootTravel[0]) + ", " + str(rootTravel[1]) + ", " + str(rootTravel[2]) + ")");
    }
    // Counted from where reading stopped, so a file of exact length leaves 0.
    if (in.Left() > 0) r.note(std::to_string(in.Left()) + " bytes after the last keyframe, which the game ignores");
    return r;
}
