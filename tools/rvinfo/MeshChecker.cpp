#include "tools/rvinfo/MeshChecker.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>

#include "tools/rvinfo/ByteCursor.h"
#include "skeletal/FileFormats.h"

namespace {

std::string str(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

struct Point {
    float x, y, z, a, b, c;
};

}  // namespace

Report MeshChecker::inspect(const std::vector<std::uint8_t>& bytes, long skeletonBones, long boneSlots) {
    Report r;
    ByteCursor in(bytes);
    r.figure("file size", std::to_string(bytes.size()) + " bytes");
    std::uint16_t word = 0;
    if (!in.u16(word)) {
        r.problem("truncated", "the file is shorter than its 2-byte header");
        return r;
    }
    if (word == rv::kMeshMarkSwapped) {
        r.problem("byte order", "the file starts 00 FF: big-endian, which the game does not read");
        return r;
    }
    if (word != rv::kMeshMark) {
        r.problem("not a mesh file", "it starts with bytes that are not FF 00");
        return r;
    }
    std::uint32_t numInfluence = 0;
    if (!in.u32(numInfluence)) {
        r.problem("truncated", "the file ends before its influence count");
        return r;
    }
    if (!in.fits(numInfluence, 4)) {
        r.problem("truncated", std::to_string(numInfluence) + " influences need " + std::to_string(4ull * numInfluence) +
                                   " bytes, " + std::to_string(in.left()) + " left");
        return r;
    }
    std::vector<std::uint32_t> influences(numInfluence);
    for (auto& b : influences) in.u32(b);
    r.figure("influences", std::to_string(numInfluence));
    if (numInfluence > 0) {
        const std::uint32_t maxBone = *std::max_element(influences.begin(), influences.end());
        r.figure("highest bone", std::to_string(maxBone));
        std::set<std::uint32_t> distinct(influences.begin(), influences.end());
        if (distinct.size() != influences.size()) r.note("several influence slots name the same bone");
        if (skeletonBones >= 0)
            for (std::uint32_t k = 0; k < numInfluence; ++k)
                if (influences[k] >= static_cast<std::uint64_t>(skeletonBones))
                    r.problem("bone beyond the skeleton", "influence slot " + std::to_string(k) + " names bone " +
                                                              std::to_string(influences[k]) + " of a " +
                                                              std::to_string(skeletonBones) + "-bone skeleton");
        if (boneSlots >= 0)
            for (std::uint32_t k = 0; k < numInfluence; ++k)
                if (influences[k] >= static_cast<std::uint64_t>(boneSlots))
                    r.problem("bone beyond the game's slots",
                              "influence slot " + std::to_string(k) + " names bone " + std::to_string(influences[k]) +
                                  "; the game switches only bones 0 to " + std::to_string(boneSlots - 1) +
                                  " from clip to clip");
    }
    std::uint32_t numSurfaces = 0;
    if (!in.u32(numSurfaces)) {
        r.problem("truncated", "the file ends before its surface count");
        return r;
    }
    r.figure("surfaces", std::to_string(numSurfaces));

    const std::uint64_t vertexSize = rv::kVertexFixedBytes + std::uint64_t{rv::kF32Bytes} * numInfluence;
    std::uint64_t totalVerts = 0, totalFaces = 0, totalTriangles = 0;
    unsigned maxWeights = 0;
    bool anyVertex = false;
    float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    std::uint64_t wound = 0;  // faces wound against their normals: the artist's choice, so a warning
    std::string firstWound;
    for (std::uint32_t s = 0; s < numSurfaces; ++s) {
        const std::string where = "surface " + std::to_string(s);
        std::uint32_t nameLength = 0;
        if (!in.u32(nameLength) || !in.fits(nameLength, 1)) {
            r.problem("truncated", where + ": the file ends in its texture name");
            return r;
        }
        const std::string name(reinterpret_cast<const char*>(bytes.data() + in.offset()), nameLength);
        in.skip(nameLength);
        r.figure(where + " texture", name.empty() ? "(none)" : name);
        if (name.find('\0') != std::string::npos) r.note(where + ": the texture name holds a NUL byte; the game stops reading it there");
        std::uint32_t numVerts = 0;
        if (!in.u32(numVerts)) {
            r.problem("truncated", where + ": the file ends before its vertex count");
            return r;
        }
        if (!in.fits(numVerts, vertexSize)) {
            r.problem("truncated", where + ": " + std::to_string(numVerts) + " vertices need " +
                                       std::to_string(numVerts * vertexSize) + " bytes, " + std::to_string(in.left()) + " left");
            return r;
        }
        std::vector<Point> points(numVerts);
        for (std::uint32_t v = 0; v < numVerts; ++v) {
            Point& p = points[v];
            float u = 0, t = 0;
            in.f32(p.x), in.f32(p.y), in.f32(p.z), in.f32(p.a), in.f32(p.b), in.f32(p.c), in.f32(u), in.f32(t);
            const std::string vw = where + " vertex " + std::to_string(v);
            for (float f : {p.x, p.y, p.z, p.a, p.b, p.c, u, t})
                if (!std::isfinite(f)) {
                    r.problem("not a number", vw + " has a position, normal or texture coordinate that is not a finite number");
                    break;
                }
            if (p.a == 0 && p.b == 0 && p.c == 0) r.problem("zero normal", vw + " has the normal (0, 0, 0)");
            const float pos[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                if (!std::isfinite(pos[k])) continue;
                low[k] = anyVertex ? std::min(low[k], pos[k]) : pos[k];
                high[k] = anyVertex ? std::max(high[k], pos[k]) : pos[k];
            }
            anyVertex = true;
            double sum = 0;
            unsigned nonzero = 0;
            bool bad = false;
            for (std::uint32_t k = 0; k < numInfluence; ++k) {
                float w = 0;
                in.f32(w);
                if (!std::isfinite(w)) {
                    r.problem("not a number", vw + " weight " + std::to_string(k) + " is not a finite number");
                    bad = true;
                } else if (w < 0) {
                    r.problem("negative weight", vw + " weight " + std::to_string(k) + " is " + str(w));
                    bad = true;
                }
                if (w != 0) ++nonzero;
                if (std::isfinite(w)) sum += w;
            }
            maxWeights = std::max(maxWeights, nonzero);
            if (numInfluence > 0 && !bad && std::fabs(sum - 1) > kWeightTolerance)
                r.problem("weights do not sum to 1", vw + " weights add up to " + str(sum));
        }
        totalVerts += numVerts;

        std::uint32_t numFaces = 0;
        if (!in.u32(numFaces)) {
            r.problem("truncated", where + ": the file ends before its face count");
            return r;
        }
        if (!in.fits(numFaces, 4)) {
            r.problem("truncated", where + ": " + std::to_string(numFaces) + " faces need at least " +
                                       std::to_string(4ull * numFaces) + " bytes, " + std::to_string(in.left()) + " left");
            return r;
        }
        std::vector<bool> used(numVerts, false);
        for (std::uint32_t f = 0; f < numFaces; ++f) {
            const std::string fw = where + " face " + std::to_string(f);
            std::uint32_t numIndices = 0;
            if (!in.u32(numIndices) || !in.fits(numIndices, 4)) {
                r.problem("truncated", fw + ": the file ends in its corner list");
                return r;
            }
            std::vector<std::uint32_t> idx(numIndices);
            for (auto& i : idx) in.u32(i);
            if (numIndices < 3) r.problem("face with fewer than 3 corners", fw + " has " + std::to_string(numIndices));
            else totalTriangles += numIndices - 2;
            bool inRange = true;
            for (std::uint32_t c = 0; c < numIndices; ++c)
                if (idx[c] >= numVerts) {
                    r.problem("face index out of range", fw + " corner " + std::to_string(c) + " is vertex " +
                                                             std::to_string(idx[c]) + " of " + std::to_string(numVerts));
                    inRange = false;
                } else {
                    used[idx[c]] = true;
                }
            if (!inRange || numIndices < 3) continue;
            // Newell's normal of the polygon against the corners' normals.
            double gx = 0, gy = 0, gz = 0, nx = 0, ny = 0, nz = 0;
            for (std::uint32_t c = 0; c < numIndices; ++c) {
                const Point& p = points[idx[c]];
                const Point& q = points[idx[(c + 1) % numIndices]];
                gx += (p.y - q.y) * (p.z + q.z);
                gy += (p.z - q.z) * (p.x + q.x);
                gz += (p.x - q.x) * (p.y + q.y);
                nx += p.a, ny += p.b, nz += p.c;
            }
            const double g = std::sqrt(gx * gx + gy * gy + gz * gz), n = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (g > 1e-12 && n > 1e-12 && (gx * nx + gy * ny + gz * nz) / (g * n) < -0.2 && wound++ == 0)
                firstWound = fw;
        }
        totalFaces += numFaces;
        const auto unused = static_cast<std::size_t>(std::count(used.begin(), used.end(), false));
        if (unused > 0) r.note(where + ": " + std::to_string(unused) + " vertices are in no face");
    }
    // The same words as rvconvert's warning.
    if (wound == 1)
        r.warning("1 face turns clockwise seen from the side its normals face (" + firstWound +
                  "); the game draws it as it is");
    else if (wound > 1)
        r.warning(std::to_string(wound) + " faces turn clockwise seen from the side their normals face (the first: " +
                  firstWound + "); the game draws them as they are");
    r.figure("vertices", std::to_string(totalVerts));
    if (totalVerts > kSmoothFactor * kGameCharacterVertices)
        r.warning(std::to_string(totalVerts) + " vertices, more than " + std::to_string(kSmoothFactor) +
                  " times the " + std::to_string(kGameCharacterVertices) +
                  " of the game's own character: the game may not draw it smoothly");
    r.figure("faces", std::to_string(totalFaces));
    r.figure("triangles", std::to_string(totalTriangles));
    if (numInfluence > 0) r.figure("most weights on one vertex", std::to_string(maxWeights));
    if (maxWeights > 4) r.note("some vertices have more than 4 weights");
    if (anyVertex)
        r.figure("bounds", "(" + str(low[0]) + ", " + str(low[1]) + ", " + str(low[2]) + ") to (" + str(high[0]) + ", " +
                               str(high[1]) + ", " + str(high[2]) + ")");
    if (in.left() > 0) r.note(std::to_string(in.left()) + " bytes after the last face, which the game ignores");
    return r;
}
