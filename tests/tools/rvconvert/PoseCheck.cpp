/*
 * Poses a mesh under an animation and compares two posed results by vertex. poseAt adds the clip,
 * binds the bones to it, then adds the mesh, and reads bind and skinned vertices side by side into
 * a map keyed by texture. comparePoses takes two such maps and pairs vertices by bind position and
 * texture coordinates, so their order may differ. readAnimFile goes around the game's model and
 * decodes the file's bytes itself, which lets a test check the keyframe count independently.
 */
#include "tests/tools/rvconvert/PoseCheck.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "skeletal/Model.h"

namespace {

// A skinned model that shows its poses.
class PoseModel : public rv::Model {
public:
    PoseModel() : rv::Model(rv::DEFORMABLE, nullptr) {}
    // The first index picks the mesh, here and in pose(), so both must be given the same one to
    // describe the same vertices.
    const rv::Mesh& bind(std::size_t i) const { return *bindMesh[i]; }
    const rv::Mesh& pose(std::size_t i) const { return *(*nextMesh)[i]; }
};

// "textures/cloth.tga" gives "cloth.tga", and a name without a slash comes back whole. Original
// and converted files can thus share map keys though their folders differ.
std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The comparison is written as a negated <= so that a NaN on either side counts as different.
bool near(const float* a, const float* b, int n, float tolerance) {
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance)) return false;
    return true;
}

}  // namespace

PosedModel poseAt(const std::string& meshFile, const std::string& animFile, unsigned keyframe) {
    PoseModel model;
    // The animation starts on the keyframe before the wanted one, so keyframe 5 passes 4. Keyframe
    // 0 would wrap around, hence the lower bound of 1.
    const unsigned anim = model.AddAnim(animFile, keyframe - 1);  // heading for `keyframe`
    // The bones must be bound before AddMesh, because the skinning it does uses the bindings in
    // place at that moment.
    for (unsigned b = 0; b < model.getNumBones(); ++b) model.Bind(b, anim);
    model.AddMesh(meshFile);  // skins once
    PosedModel posed;
    const rv::Mesh& bind = model.bind(0);
    const rv::Mesh& pose = model.pose(0);
    for (unsigned s = 0; s < bind.numSurfaces; ++s) {
        auto& out = posed[baseName(bind.surfaces[s].texturename)];
        // Only vertices that a face draws: exporters drop the others.
        std::vector<bool> drawn(bind.surfaces[s].numVerts, false);
        for (unsigned f = 0; f < bind.surfaces[s].numFaces; ++f)
            for (unsigned i = 0; i < bind.surfaces[s].faces[f].numIndices; ++i)
                drawn[bind.surfaces[s].faces[f].indices[i]] = true;
        for (unsigned v = 0; v < bind.surfaces[s].numVerts; ++v) {
            if (!drawn[v]) continue;
            const rv::SuperVertex& b = bind.surfaces[s].superVerts[v];
            const rv::SuperVertex& p = pose.surfaces[s].superVerts[v];
            PosedVertex pv{{b.x, b.y, b.z}, {b.u, b.v}, {p.x, p.y, p.z}, {p.a, p.b, p.c}};
            const float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
            // A zero normal is left as it is, since dividing by its length would give NaN.
            if (length > 0)
                for (float& n : pv.normal) n /= length;
            out.push_back(pv);
        }
    }
    return posed;
}

std::string comparePoses(const PosedModel& expected, const PosedModel& actual, float tolerance) {
    for (const auto& [texture, vertices] : expected) {
        auto found = actual.find(texture);
        if (found == actual.end()) return "no surface with texture '" + texture + "'";
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const PosedVertex& want = vertices[i];
            const PosedVertex* match = nullptr;
            for (const PosedVertex& have : found->second)
                if (near(want.bind, have.bind, 3, 1e-4f) && near(want.uv, have.uv, 2, 1e-4f)) match = &have;
            std::ostringstream problem;
            if (!match) {
                problem << "surface '" << texture << "' vertex " << i << " at (" << want.bind[0] << ", " << want.bind[1]
                        << ", " << want.bind[2] << ") is missing";
                return problem.str();
            }
            // Normals get ten times the slack of positions: a tolerance of 2e-4 allows 2e-3 per
            // component.
            if (!near(want.pos, match->pos, 3, tolerance) || !near(want.normal, match->normal, 3, 10 * tolerance)) {
                problem << "surface '" << texture << "' vertex " << i << ": posed at (" << match->pos[0] << ", "
                        << match->pos[1] << ", " << match->pos[2] << "), expected (" << want.pos[0] << ", "
                        << want.pos[1] << ", " << want.pos[2] << ")";
                return problem.str();
            }
        }
    }
    return "";
}

rvformat::AnimData readAnimFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rvformat::AnimData anim;
    // Reads little-endian and does not check bounds, so callers test the size first.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
               std::uint32_t(bytes[at + 3]) << 24;
    };
    // An unreadable file yields no bytes and ends here too, with an empty result.
    if (bytes.size() < 6 || bytes[0] != 0xFE || bytes[1] != 0) return anim;
    const std::uint32_t frames = u32(2);
    if (frames == 0 || bytes.size() < 10) return anim;
    anim.numBones = u32(6);
    std::size_t at = 10;
    // The 64ull makes the size sum 64 bits wide, so a huge bone count cannot wrap it. A truncated
    // file ends the loop early, leaving fewer frames than its header announces. With 3 bones a
    // frame takes 192 bytes and the second starts at 202.
    for (std::uint32_t f = 0; f < frames && at + 64ull * anim.numBones <= bytes.size(); ++f) {
        std::vector<rvformat::Matrix16> frame(anim.numBones);
        for (auto& m : frame) {
            std::memcpy(m.data(), bytes.data() + at, 64);
            at += 64;
        }
        anim.frames.push_back(frame);
    }
    return anim;
}
