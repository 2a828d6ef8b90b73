// Checking a .rvm mesh, record by record as the library's reader reads it:
// the byte-order word, the influence slots, the surface count, then surface
// by surface its name, its vertices and its faces, and last the figures of
// the whole mesh. Each record's check stops the inspection (answering false)
// when the file ends before the record is whole, after reporting where.

#include "tools/rvinfo/MeshChecker.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>

#include "skeletal/ByteReader.h"
#include "skeletal/FileFormats.h"

namespace {

// Stream formatting keeps small values visible: 1e-7 prints as "1e-07", where std::to_string would
// give "0.000000".
std::string str(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// The part of a vertex that face checks need later: x, y, z is the position and a, b, c the
// normal. vertex() fills it and winding() reads it.
struct Point {
    float x, y, z, a, b, c;
};

// Holds the state of one pass over one file: the read position, the totals and the report. The
// record methods must run in file order, since each starts where the one before stopped, and
// numInfluence, set by influences(), fixes the size of every vertex record.
class MeshInspection {
public:
    MeshInspection(const std::vector<std::uint8_t>& bytes, long skeletonBones, long boneSlots)
        : in(bytes.data(), bytes.size()), skeletonBones(skeletonBones), boneSlots(boneSlots) {
        r.figure("file size", std::to_string(bytes.size()) + " bytes");
    }

    Report run() {
        // The && chain stops at the first record that fails, so no later method reads from a wrong
        // position.
        if (mark() && influences() && surfaces()) {
            bool whole = true;
            for (std::uint32_t s = 0; s < numSurfaces && whole; ++s) {
                const std::string where = "surface " + std::to_string(s);
                // A fresh list for each surface, because face corners index the vertices of their
                // own surface and not of the whole mesh.
                std::vector<Point> points;
                whole = name(where) && vertices(where, points) && faces(where, points);
            }
            // The totals would cover only part of a mesh that ended early, so they are left out
            // then; the figures reported so far stay in the report.
            if (whole) summary();
        }
        return r;
    }

private:
    Report r;
    rv::ByteReader in;
    const long skeletonBones, boneSlots;
    std::uint32_t numInfluence = 0, numSurfaces = 0;
    std::uint64_t totalVerts = 0, totalFaces = 0, totalTriangles = 0;
    unsigned maxWeights = 0;
    bool anyVertex = false;
    float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    std::uint64_t wound = 0;  // faces wound against their normals: the artist's choice, so a warning
    std::string firstWound;

    // Answers false every time, so that a caller can report the problem and stop in one return
    // statement.
    bool truncated(const std::string& what) {
        r.problem("truncated", what);
        return false;
    }

    bool mark() {
        std::uint16_t word = 0;
        if (!in.U16(word)) return truncated("the file is shorter than its 2-byte header");
        if (word == rv::kMeshMarkSwapped) {
            r.problem("byte order", "the file starts 00 FF: big-endian, which the game does not read");
            return false;
        }
        if (word != rv::kMeshMark) {
            r.problem("not a mesh file", "it starts with bytes that are not FF 00");
            return false;
        }
        return true;
    }

    bool influences() {
        if (!in.U32(numInfluence)) return truncated("the file ends before its influence count");
        // Tested before the vector is sized: a damaged count of a billion would otherwise ask for
        // gigabytes before the first read failed.
        if (!in.Fits(numInfluence, rv::kU32Bytes))
            return truncated(std::to_string(numInfluence) + " influences need " + std::to_string(4ull * numInfluence) +
                             " bytes, " + std::to_string(in.Left()) + " left");
        std::vector<std::uint32_t> bones(numInfluence);
        for (auto& b : bones) in.U32(b);
        r.figure("influences", std::to_string(numInfluence));
        // A mesh without influences is accepted. Leaving here also keeps max_element below from
        // being dereferenced on an empty range.
        if (numInfluence == 0) return true;
        r.figure("highest bone", std::to_string(*std::max_element(bones.begin(), bones.end())));
        if (std::set<std::uint32_t>(bones.begin(), bones.end()).size() != bones.size())
            r.note("several influence slots name the same bone");
        for (std::uint32_t k = 0; k < numInfluence; ++k) {
            // Bones count from 0, so a 49-bone skeleton accepts bone 48 and reports bone 49. A
            // negative skeletonBones means the size is unknown and skips the test.
            if (skeletonBones >= 0 && bones[k] >= static_cast<std::uint64_t>(skeletonBones))
                r.problem("bone beyond the skeleton", "influence slot " + std::to_string(k) + " names bone " +
                                                          std::to_string(bones[k]) + " of a " +
                                                          std::to_string(skeletonBones) + "-bone skeleton");
        }
        for (std::uint32_t k = 0; k < numInfluence; ++k) {
            // A separate limit from the skeleton's: with 40 bones and 49 slots, bone 45 is
            // reported once, above, and bone 50 is reported under both kinds.
            if (boneSlots >= 0 && bones[k] >= static_cast<std::uint64_t>(boneSlots))
                r.problem("bone beyond the game's slots", "influence slot " + std::to_string(k) + " names bone " +
                                                              std::to_string(bones[k]) +
                                                              "; the game switches only bones 0 to " +
                                                              std::to_string(boneSlots - 1) + " from clip to clip");
        }
        return true;
    }

    bool surfaces() {
        if (!in.U32(numSurfaces)) return truncated("the file ends before its surface count");
        r.figure("surfaces", std::to_string(numSurfaces));
        return true;
    }

    bool name(const std::string& where) {
        std::uint32_t nameLength = 0;
        if (!in.U32(nameLength) || !in.Fits(nameLength, 1))
            return truncated(where + ": the file ends in its texture name");
        // Built with an explicit length, so NUL bytes inside the name are kept and the search
        // below can find them.
        const std::string name(reinterpret_cast<const char*>(in.Take(nameLength)), nameLength);
        r.figure(where + " texture", name.empty() ? "(none)" : name);
        if (name.find('\0') != std::string::npos)
            r.note(where + ": the texture name holds a NUL byte; the game stops reading it there");
        return true;
    }

    bool vertices(const std::string& where, std::vector<Point>& points) {
        std::uint32_t numVerts = 0;
        if (!in.U32(numVerts)) return truncated(where + ": the file ends before its vertex count");
        // Grows with the influence count: vertex() reads 8 floats and then one weight per
        // influence, so 2 influences make 10 floats for each vertex.
        const std::uint64_t vertexSize = rv::VertexRecordBytes(numInfluence);
        // This one test covers all the vertices, which is why vertex() does not check its own
        // reads.
        if (!in.Fits(numVerts, vertexSize))
            return truncated(where + ": " + std::to_string(numVerts) + " vertices need " +
                             std::to_string(numVerts * vertexSize) + " bytes, " + std::to_string(in.Left()) + " left");
        points.resize(numVerts);
        for (std::uint32_t v = 0; v < numVerts; ++v) vertex(where + " vertex " + std::to_string(v), points[v]);
        totalVerts += numVerts;
        return true;
    }

    // One vertex record, whose bytes are known to be there.
    void vertex(const std::string& vw, Point& p) {
        float u = 0, t = 0;
        // The order is that of the record: position, normal, then texture coordinates. The weights
        // follow and are read further down, so changing the order here would shift everything
        // after it.
        in.F32(p.x), in.F32(p.y), in.F32(p.z), in.F32(p.a), in.F32(p.b), in.F32(p.c), in.F32(u), in.F32(t);
        for (float f : {p.x, p.y, p.z, p.a, p.b, p.c, u, t})
            if (!std::isfinite(f)) {
                r.problem("not a number", vw + " has a position, normal or texture coordinate that is not a finite number");
                // One report per vertex is enough, however many of its eight numbers are not
                // finite.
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
        // Summed in double, so that adding many float weights does not bring in rounding error of
        // its own near the tolerance.
        double sum = 0;
        unsigned nonzero = 0;
        bool bad = false;
        for (std::uint32_t k = 0; k < numInfluence; ++k) {
            float w = 0;
            in.F32(w);
            if (!std::isfinite(w)) {
                r.problem("not a number", vw + " weight " + std::to_string(k) + " is not a finite number");
                // A vertex with a bad weight has its problem reported already; the flag keeps the
                // sum test from reporting it a second time.
                bad = true;
            } else if (w < 0) {
                r.problem("negative weight", vw + " weight " + std::to_string(k) + " is " + str(w));
                bad = true;
            }
            // Counts negative and non-finite weights too, since both compare unequal to 0.
            if (w != 0) ++nonzero;
            if (std::isfinite(w)) sum += w;
        }
        maxWeights = std::max(maxWeights, nonzero);
        // With a tolerance of 1e-4, a sum of 0.99995 passes and 0.9998 is reported. Without
        // influences the sum is 0 by nature, so the test is skipped.
        if (numInfluence > 0 && !bad && std::fabs(sum - 1) > MeshChecker::kWeightTolerance)
            r.problem("weights do not sum to 1", vw + " weights add up to " + str(sum));
    }

    bool faces(const std::string& where, const std::vector<Point>& points) {
        std::uint32_t numFaces = 0;
        if (!in.U32(numFaces)) return truncated(where + ": the file ends before its face count");
        // Only a lower bound, because faces vary in size: 1000 faces need at least the 4000 bytes
        // of their corner counts. face() checks each corner list itself.
        if (!in.Fits(numFaces, rv::kU32Bytes))
            return truncated(where + ": " + std::to_string(numFaces) + " faces need at least " +
                             std::to_string(4ull * numFaces) + " bytes, " + std::to_string(in.Left()) + " left");
        // One flag per vertex of this surface, set by face() for the corners it meets; those still
        // false at the end are counted as unused.
        std::vector<bool> used(points.size(), false);
        for (std::uint32_t f = 0; f < numFaces; ++f)
            if (!face(where + " face " + std::to_string(f), points, used)) return false;
        totalFaces += numFaces;
        const auto unused = static_cast<std::size_t>(std::count(used.begin(), used.end(), false));
        if (unused > 0) r.note(where + ": " + std::to_string(unused) + " vertices are in no face");
        return true;
    }

    bool face(const std::string& fw, const std::vector<Point>& points, std::vector<bool>& used) {
        std::uint32_t numIndices = 0;
        // Both the count and the room for its indices are tested before idx is sized from it.
        if (!in.U32(numIndices) || !in.Fits(numIndices, rv::kU32Bytes))
            return truncated(fw + ": the file ends in its corner list");
        std::vector<std::uint32_t> idx(numIndices);
        for (auto& i : idx) in.U32(i);
        // A face with too few corners is reported but its indices are still read and checked, so
        // the next face starts at the right place. Otherwise a face of n corners counts as n - 2
        // triangles: 4 corners make 2.
        if (numIndices < 3) r.problem("face with fewer than 3 corners", fw + " has " + std::to_string(numIndices));
        else totalTriangles += numIndices - 2;
        bool inRange = true;
        for (std::uint32_t c = 0; c < numIndices; ++c)
            if (idx[c] >= points.size()) {
                r.problem("face index out of range", fw + " corner " + std::to_string(c) + " is vertex " +
                                                         std::to_string(idx[c]) + " of " + std::to_string(points.size()));
                inRange = false;
            } else {
                used[idx[c]] = true;
            }
        // winding() indexes points without a bounds check, so it may run only when every corner is
        // in range.
        if (inRange && numIndices >= 3) winding(fw, points, idx);
        return true;
    }

    // Newell's normal of the polygon against the corners' normals.
    void winding(const std::string& fw, const std::vector<Point>& points, const std::vector<std::uint32_t>& idx) {
        double gx = 0, gy = 0, gz = 0, nx = 0, ny = 0, nz = 0;
        for (std::size_t c = 0; c < idx.size(); ++c) {
            const Point& p = points[idx[c]];
            // The modulo joins the last corner back to the first, closing the polygon.
            const Point& q = points[idx[(c + 1) % idx.size()]];
            // For the corners (0,0,0), (1,0,0), (0,1,0) the sums come to (0, 0, 1):
            // counter-clockwise seen from +z gives a normal towards +z, with a length of twice the
            // area.
            gx += (p.y - q.y) * (p.z + q.z);
            gy += (p.z - q.z) * (p.x + q.x);
            gz += (p.x - q.x) * (p.y + q.y);
            nx += p.a, ny += p.b, nz += p.c;
        }
        const double g = std::sqrt(gx * gx + gy * gy + gz * gz), n = std::sqrt(nx * nx + ny * ny + nz * nz);
        // The quotient is the cosine between the two normals, so below -0.2 means more than about
        // 101 degrees apart; faces nearly edge-on to their normals are let through. The length
        // tests skip faces without area and corner normals that cancel out, and a NaN fails them
        // as well. The increment comes last, so it counts only faces that passed the other tests,
        // and the first one is kept by name.
        if (g > 1e-12 && n > 1e-12 && (gx * nx + gy * ny + gz * nz) / (g * n) < -0.2 && wound++ == 0) firstWound = fw;
    }

    void summary() {
        // The same words as rvconvert's warning.
        if (wound == 1)
            r.warning("1 face turns clockwise seen from the side its normals face (" + firstWound +
                      "); the game draws it as it is");
        else if (wound > 1)
            r.warning(std::to_string(wound) + " faces turn clockwise seen from the side their normals face (the "
                      "first: " + firstWound + "); the game draws them as they are");
        r.figure("vertices", std::to_string(totalVerts));
        // The limit is 10 times 1633, so 16330 vertices pass and 16331 bring the warning.
        if (totalVerts > MeshChecker::kSmoothFactor * MeshChecker::kGameCharacterVertices)
            r.warning(std::to_string(totalVerts) + " vertices, more than " + std::to_string(MeshChecker::kSmoothFactor) +
                      " times the " + std::to_string(MeshChecker::kGameCharacterVertices) +
                      " of the game's own character: the game may not draw it smoothly");
        r.figure("faces", std::to_string(totalFaces));
        r.figure("triangles", std::to_string(totalTriangles));
        if (numInfluence > 0) r.figure("most weights on one vertex", std::to_string(maxWeights));
        if (maxWeights > 4) r.note("some vertices have more than 4 weights");
        if (anyVertex)
            r.figure("bounds", "(" + str(low[0]) + ", " + str(low[1]) + ", " + str(low[2]) + ") to (" + str(high[0]) +
                                   ", " + str(high[1]) + ", " + str(high[2]) + ")");
        // run() calls this after the last surface, so whatever is left belongs to no record.
        if (in.Left() > 0) r.note(std::to_string(in.Left()) + " bytes after the last face, which the game ignores");
    }
};

}  // namespace

// Each call builds its own MeshInspection, so nothing carries over from one mesh to the next.
Report MeshChecker::inspect(const std::vector<std::uint8_t>& bytes, long skeletonBones, long boneSlots) {
    return MeshInspection(bytes, skeletonBones, boneSlots).run();
}
