/*
 * Makes small glTF 2.0 models in memory, as JSON text or as GLB bytes. Both generators put their
 * vertex, skin and animation arrays into a Builder, use the indices it returns in the JSON, and
 * join its buffer and lists into the document once the last array is in. The plain model's text,
 * GLB and bare buffer come from one function, so they agree. The skinned model is computed from a
 * list of joints in which parents come first, and a ready humanoid list can be made for it here.
 */
#include "tests/tools/rvconvert/GltfFixture.h"

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <vector>

namespace {

// The binary buffer and the JSON that describes it, grown together. Each array gets one bufferView
// and one accessor, so both have the same index, and viewCount is the next free one.
struct Builder {
    std::string bin;
    std::string views, accessors;
    unsigned viewCount = 0;

    // Appends one array and returns the index of its accessor. The buffer is first filled up to a
    // multiple of 4, because glTF wants data aligned to its component size. extra goes into the
    // accessor's JSON as it is, so it has to begin with a comma.
    template <class T>
    unsigned add(const std::vector<T>& data, int componentType, const std::string& type, const std::string& extra = "") {
        while (bin.size() % 4) bin += '\0';
        const std::size_t offset = bin.size();
        bin.append(reinterpret_cast<const char*>(data.data()), data.size() * sizeof(T));
        // A type other than the three named counts as MAT4 with 16 components. 9 floats as VEC3
        // give a count of 3.
        const std::size_t components = type == "SCALAR" ? 1 : type == "VEC3" ? 3 : type == "VEC4" ? 4 : 16;
        views += std::string(viewCount ? ",\n" : "") + "  {\"buffer\": 0, \"byteOffset\": " + std::to_string(offset) +
                 ", \"byteLength\": " + std::to_string(data.size() * sizeof(T)) + "}";
        accessors += std::string(viewCount ? ",\n" : "") + "  {\"bufferView\": " + std::to_string(viewCount) +
                     ", \"componentType\": " + std::to_string(componentType) +
                     ", \"count\": " + std::to_string(data.size() / components) + ", \"type\": \"" + type + "\"" +
                     extra + "}";
        return viewCount++;
    }
};

// Serves the text form, the GLB form and, through bufferBytes, the bare buffer. The arrays are the
// same for all three; binary decides whether the buffer has a uri and whether the JSON is wrapped
// in GLB chunks.
std::string document(const GltfModel& m, bool binary, std::string* bufferBytes = nullptr) {
    Builder b;
    const unsigned triangles = m.bones ? m.bones : 1;
    std::vector<float> positions;
    for (unsigned t = 0; t < triangles; ++t)
        for (float p : {float(t), 0.f, 0.f, float(t) + 1, 0.f, 0.f, float(t), 1.f, 0.f}) positions.push_back(p);
    // Triangle t spans x from t to t + 1, so with three bones the last one ends at x = 3, the max
    // given here. glTF requires min and max on POSITION.
    const unsigned pos = b.add(positions, 5126, "VEC3",
                               ", \"min\": [0, 0, 0], \"max\": [" + std::to_string(triangles) + ", 1, 0]");
    std::string attributes = "\"POSITION\": " + std::to_string(pos);
    std::string nodes, skins, animations, sceneNodes;
    if (m.bones) {
        std::vector<std::uint16_t> joints;
        std::vector<float> weights;
        for (unsigned t = 0; t < triangles; ++t)
            for (int corner = 0; corner < 3; ++corner) {
                // JOINTS_0 holds places in the skin's joint list, not node numbers. Place 0 is the
                // root, so triangle t follows bone t + 1.
                for (std::uint16_t j : {std::uint16_t(t + 1), std::uint16_t(0), std::uint16_t(0), std::uint16_t(0)})
                    joints.push_back(j);
                for (float w : {m.weight, 0.f, 0.f, 0.f}) weights.push_back(w);
            }
        attributes += ", \"JOINTS_0\": " + std::to_string(b.add(joints, 5123, "VEC4"));
        attributes += ", \"WEIGHTS_0\": " + std::to_string(b.add(weights, 5126, "VEC4"));
        std::string jointList, children;
        // Node 0 is the mesh and node 1 the root, so joint j is node j + 1. With two bones the
        // joints are nodes 1, 2, 3 and the root's children 2, 3.
        for (unsigned j = 0; j <= m.bones; ++j) jointList += (j ? ", " : "") + std::to_string(j + 1);
        for (unsigned j = 1; j <= m.bones; ++j) children += (j > 1 ? ", " : "") + std::to_string(j + 1);
        nodes = "  {\"mesh\": 0, \"skin\": 0},\n  {\"name\": \"root\", \"children\": [" + children + "]}";
        for (unsigned j = 1; j <= m.bones; ++j) nodes += ",\n  {\"name\": \"bone" + std::to_string(j) + "\"}";
        std::string bind;
        if (m.inverseBindMatrices) {
            std::vector<float> matrices;
            // One identity for each joint, root included: k % 5 == 0 picks entries 0, 5, 10 and
            // 15, the diagonal.
            for (unsigned j = 0; j <= m.bones; ++j)
                for (int k = 0; k < 16; ++k) matrices.push_back(k % 5 == 0 ? 1.f : 0.f);
            bind = ", \"inverseBindMatrices\": " + std::to_string(b.add(matrices, 5126, "MAT4"));
        }
        skins = ",\n \"skins\": [{\"joints\": [" + jointList + "]" + bind + "}]";
        const unsigned times = b.add(std::vector<float>{0, 1}, 5126, "SCALAR", ", \"min\": [0], \"max\": [1]");
        // Two quaternions, x y z w: no turn at time 0 and 90 degrees about y at time 1. The
        // channel below puts them on node 2, the first bone.
        const unsigned turns = b.add(std::vector<float>{0, 0, 0, 1, 0, 0.70710678f, 0, 0.70710678f}, 5126, "VEC4");
        animations = ",\n \"animations\": [{\"name\": \"Idle\", \"samplers\": [{\"input\": " + std::to_string(times) +
                     ", \"output\": " + std::to_string(turns) +
                     "}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 2, \"path\": \"rotation\"}}]}]";
        sceneNodes = "0, 1";
    } else {
        nodes = "  {\"mesh\": 0}";
        sceneNodes = "0";
    }
    if (bufferBytes) *bufferBytes = b.bin;
    const std::string uri = m.bufferUri.empty() ? "data:application/octet-stream;base64," + base64(b.bin) : m.bufferUri;
    // In a GLB the buffer has no uri, which is how glTF refers it to the BIN chunk.
    const std::string buffer = binary ? "{\"byteLength\": " + std::to_string(b.bin.size()) + "}"
                                      : "{\"byteLength\": " + std::to_string(b.bin.size()) + ", \"uri\": \"" + uri +
                                            "\"}";
    std::string out = "{\n \"asset\": {\"version\": \"2.0\"},\n \"scene\": 0,\n \"scenes\": [{\"nodes\": [" + sceneNodes +
                      "]}],\n \"nodes\": [\n" + nodes + "\n ],\n \"meshes\": [{\"primitives\": [{\"attributes\": {" +
                      attributes + "}" + (m.material.empty() ? "" : ", \"material\": 0") + "}]}]";
    if (!m.material.empty()) out += ",\n \"materials\": [" + m.material + "]";
    if (!m.images.empty()) out += ",\n \"images\": " + m.images + ",\n \"textures\": [{\"source\": 0}]";
    out += skins + animations;
    out += ",\n \"accessors\": [\n" + b.accessors + "\n ],\n \"bufferViews\": [\n" + b.views + "\n ],\n \"buffers\": [" +
           buffer + "]\n}\n";
    if (!binary) return out;

    // GLB chunks are multiples of 4 bytes long, JSON filled up with spaces and binary with zeros.
    // The chunk lengths below include the filling; byteLength in the JSON does not.
    std::string json = out;
    while (json.size() % 4) json += ' ';
    std::string bin = b.bin;
    while (bin.size() % 4) bin += '\0';
    auto u32 = [](std::uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
        return s;
    };
    const std::size_t total = 12 + 8 + json.size() + 8 + bin.size();
    return "glTF" + u32(2) + u32(static_cast<std::uint32_t>(total)) + u32(static_cast<std::uint32_t>(json.size())) +
           "JSON" + json + u32(static_cast<std::uint32_t>(bin.size())) + std::string("BIN\0", 4) + bin;
}

}  // namespace

// Turns 3 bytes into 4 digits of 6 bits. Bytes past the end count as 0 and their digits become =.
// The single byte 4d gives n = 4d0000, then digits 19 and 16, and so TQ==.
std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const auto at = [&](std::size_t k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u; };
        const unsigned n = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

std::string gltfText(const GltfModel& model) { return document(model, false); }
std::string glbBytes(const GltfModel& model) { return document(model, true); }

// bufferUri has no part in these bytes, so a caller can set it first and still get the buffer that
// fits the model's text.
std::string gltfBuffer(const GltfModel& model) {
    std::string bytes;
    document(model, false, &bytes);
    return bytes;
}

std::string gltfMaterial(float r, float g, float b, bool textured) {
    return "{\"name\": \"Paint\", \"pbrMetallicRoughness\": {\"baseColorFactor\": [" + std::to_string(r) + ", " +
           std::to_string(g) + ", " + std::to_string(b) + ", 1]" +
           (textured ? ", \"baseColorTexture\": {\"index\": 0}" : "") + "}}";
}

namespace {

// A 4 x 4 matrix, column-vector convention (v' = M v), column-major as glTF stores it.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
};

// The product applies b first and then a, so a parent's matrix goes on the left.
Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.at(r, k) * b.at(k, c);
            out.at(r, c) = sum;
        }
    return out;
}

// Translation * rotation (quaternion x y z w) * uniform scale.
Mat4 trs(const float t[3], const float q[4], float s) {
    // q must have length 1, or the 3 x 3 part is no longer a rotation. The bottom row keeps the 0
    // 0 0 1 of a new Mat4, which inverse() counts on.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                           {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                           {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    Mat4 out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out.at(i, j) = r[i][j] * s;
        out.at(i, 3) = t[i];
    }
    return out;
}

// The inverse of an affine matrix.
Mat4 inverse(const Mat4& a) {
    // Must not come out as 0, so neither may the scale of a joint or of the armature.
    const float det = a.at(0, 0) * (a.at(1, 1) * a.at(2, 2) - a.at(1, 2) * a.at(2, 1)) -
                      a.at(0, 1) * (a.at(1, 0) * a.at(2, 2) - a.at(1, 2) * a.at(2, 0)) +
                      a.at(0, 2) * (a.at(1, 0) * a.at(2, 1) - a.at(1, 1) * a.at(2, 0));
    Mat4 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Cofactors with rows taken from j and columns from i, which transposes them as an
            // inverse needs. Counting on modulo 3 brings the signs along, so none is written out.
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            out.at(i, j) = (a.at(r0, c0) * a.at(r1, c1) - a.at(r0, c1) * a.at(r1, c0)) / det;
        }
    for (int i = 0; i < 3; ++i) {
        float sum = 0;
        // The shift is undone in the inverted axes: a scale of 2 with a shift of 4 becomes a scale
        // of 0.5 with a shift of -2.
        for (int k = 0; k < 3; ++k) sum += out.at(i, k) * a.at(k, 3);
        out.at(i, 3) = -sum;
    }
    return out;
}

std::string numbers(const float* v, int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) out += (i ? ", " : "") + std::to_string(v[i]);
    return out + "]";
}

}  // namespace

// Node 0 is the armature, node 1 the mesh and node j + 2 joint j. The skin's joint list keeps the
// order of model.joints, so a vertex names a joint by its j. The rest pose is worked out first,
// and the vertices and bind matrices follow from it.
std::string skinnedGltf(const SkinnedGltf& model) {
    const std::size_t count = model.joints.size();
    const float identity[4] = {0, 0, 0, 1};
    const Mat4 armature = trs(model.armatureTranslation, model.armatureRotation, model.armatureScale);
    std::vector<Mat4> world(count);
    for (std::size_t j = 0; j < count; ++j) {
        const GltfJoint& joint = model.joints[j];
        const float t[3] = {joint.x, joint.y, joint.z};
        // A parent must stand before its children in model.joints, since world[parent] has to be
        // filled by now. A joint without a parent hangs on the armature.
        world[j] = (joint.parent < 0 ? armature : world[joint.parent]) * trs(t, identity, joint.scale);
    }
    Builder b;
    std::vector<float> positions, weights, bind;
    std::vector<std::uint16_t> jointIds;
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (std::size_t j = 0; j < count; ++j) {
        for (unsigned t = 0; t < model.joints[j].triangles; ++t)
            for (int corner = 0; corner < 3; ++corner) {
                // A small triangle beside the joint, in its own space, then placed by the rest pose.
                const float local[3] = {0.02f * t + (corner == 1 ? 0.1f : 0.0f), corner == 2 ? 0.1f : 0.0f, 0.01f};
                for (int i = 0; i < 3; ++i) {
                    float p = world[j].at(i, 3);
                    for (int k = 0; k < 3; ++k) p += world[j].at(i, k) * local[k];
                    positions.push_back(p);
                    low[i] = std::min(low[i], p), high[i] = std::max(high[i], p);
                }
                for (std::uint16_t id : {std::uint16_t(j), std::uint16_t(0), std::uint16_t(0), std::uint16_t(0)})
                    jointIds.push_back(id);
                for (float w : {1.0f, 0.0f, 0.0f, 0.0f}) weights.push_back(w);
            }
        // Takes a vertex back into the joint's space: at rest, world * inv is the identity and the
        // mesh keeps its shape. A joint without triangles gets a matrix too, since glTF wants one
        // for each joint.
        const Mat4 inv = inverse(world[j]);
        bind.insert(bind.end(), inv.m, inv.m + 16);
    }
    const unsigned pos = b.add(positions, 5126, "VEC3", ", \"min\": " + numbers(low, 3) + ", \"max\": " + numbers(high, 3));
    const unsigned ids = b.add(jointIds, 5123, "VEC4");
    const unsigned wts = b.add(weights, 5126, "VEC4");
    const unsigned ibm = b.add(bind, 5126, "MAT4");
    const unsigned times = b.add(std::vector<float>{0, 0.5f, 1}, 5126, "SCALAR", ", \"min\": [0], \"max\": [1]");

    std::string nodes = "  {\"name\": \"Armature\", \"translation\": " + numbers(model.armatureTranslation, 3) +
                        ", \"rotation\": " + numbers(model.armatureRotation, 4) + ", \"scale\": [" +
                        std::to_string(model.armatureScale) + ", " + std::to_string(model.armatureScale) + ", " +
                        std::to_string(model.armatureScale) + "], \"children\": [1";
    for (std::size_t j = 0; j < count; ++j)
        if (model.joints[j].parent < 0) nodes += ", " + std::to_string(j + 2);
    // The vertices are already in world space, yet the mesh hangs under the armature: glTF ignores
    // the node transform of a skinned mesh, so the armature is not applied twice.
    nodes += "]},\n  {\"name\": \"Body\", \"mesh\": 0, \"skin\": 0}";
    std::string jointList, samplers, channels;
    for (std::size_t j = 0; j < count; ++j) {
        const GltfJoint& joint = model.joints[j];
        std::string children;
        for (std::size_t k = 0; k < count; ++k)
            if (model.joints[k].parent == static_cast<int>(j)) children += (children.empty() ? "" : ", ") + std::to_string(k + 2);
        const float t[3] = {joint.x, joint.y, joint.z};
        nodes += ",\n  {\"name\": \"" + joint.name + "\", \"translation\": " + numbers(t, 3) + ", \"scale\": [" +
                 std::to_string(joint.scale) + ", " + std::to_string(joint.scale) + ", " + std::to_string(joint.scale) +
                 "]" + (children.empty() ? "" : ", \"children\": [" + children + "]") + "}";
        jointList += (j ? ", " : "") + std::to_string(j + 2);
        // Every channel keyed, as exporters write an action: the rest pose, but for the turned joint.
        const float half = 0.70710678f;
        const bool turns = static_cast<int>(j) == model.turned;
        // Keys at 0, 0.5 and 1: the turned joint goes 90 degrees about z and back, the others hold
        // still.
        const std::vector<float> rotations = {0, 0, 0, 1, 0, 0, turns ? half : 0.f, turns ? half : 1.f, 0, 0, 0, 1};
        const std::vector<float> translations = {t[0], t[1], t[2], t[0], t[1], t[2], t[0], t[1], t[2]};
        std::vector<float> scales(9, joint.scale);
        const unsigned r = b.add(rotations, 5126, "VEC4"), tr = b.add(translations, 5126, "VEC3"),
                       sc = b.add(scales, 5126, "VEC3");
        // Three samplers to a joint, so joint 2 has 6, 7 and 8. The loop must append them in the
        // order rotation, translation, scale, since the channels refer to them by these numbers.
        const std::size_t first = 3 * j;
        for (auto [output, path] : {std::pair<unsigned, const char*>{r, "rotation"}, {tr, "translation"}, {sc, "scale"}}) {
            const std::size_t sampler = first + (output == r ? 0 : output == tr ? 1 : 2);
            samplers += std::string(samplers.empty() ? "" : ", ") + "{\"input\": " + std::to_string(times) +
                        ", \"output\": " + std::to_string(output) + "}";
            channels += std::string(channels.empty() ? "" : ", ") + "{\"sampler\": " + std::to_string(sampler) +
                        ", \"target\": {\"node\": " + std::to_string(j + 2) + ", \"path\": \"" + path + "\"}}";
        }
    }
    return "{\n \"asset\": {\"version\": \"2.0\"},\n \"scene\": 0,\n \"scenes\": [{\"nodes\": [0]}],\n \"nodes\": [\n" +
           nodes + "\n ],\n \"meshes\": [{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(pos) +
           ", \"JOINTS_0\": " + std::to_string(ids) + ", \"WEIGHTS_0\": " + std::to_string(wts) +
           "}}]}],\n \"skins\": [{\"joints\": [" + jointList + "], \"inverseBindMatrices\": " + std::to_string(ibm) +
           "}],\n \"animations\": [{\"name\": \"" + model.clip + "\", \"samplers\": [" + samplers +
           "], \"channels\": [" + channels + "]}],\n \"accessors\": [\n" + b.accessors + "\n ],\n \"bufferViews\": [\n" +
           b.views + "\n ],\n \"buffers\": [{\"byteLength\": " + std::to_string(b.bin.size()) +
           ", \"uri\": \"data:application/octet-stream;base64," + base64(b.bin) + "\"}]\n}\n";
}

// Makes a humanoid of 60 joints for skinnedGltf(), with twist joints, finger chains and end joints
// that have no triangles. turned is a joint's name without the prefix; a name that matches none
// leaves m.turned at its default.
SkinnedGltf mixamoCharacter(const std::string& turned) {
    SkinnedGltf m;
    m.clip = "mixamo.com";
    // Returns the new joint's index to serve as a parent later, which keeps parents before
    // children. Positions are relative to the parent: the hips are at height 1, and the head comes
    // out at 1.55.
    auto add = [&m](const std::string& name, int parent, float x, float y, unsigned triangles) {
        m.joints.push_back({"mixamorig:" + name, parent, x, y, 0, 1, triangles});
        return static_cast<int>(m.joints.size()) - 1;
    };
    const int hips = add("Hips", -1, 0, 1, 10);
    const int spine = add("Spine", hips, 0, 0.1f, 10), spine1 = add("Spine1", spine, 0, 0.1f, 10);
    const int spine2 = add("Spine2", spine1, 0, 0.1f, 10);
    const int neck = add("Neck", spine2, 0, 0.15f, 10), head = add("Head", neck, 0, 0.1f, 10);
    add("HeadTop_End", head, 0, 0.2f, 0);
    for (const char* side : {"Left", "Right"}) {
        const float s = side[0] == 'L' ? 1.0f : -1.0f;
        const std::string S = side;
        const int shoulder = add(S + "Shoulder", spine2, 0.05f * s, 0.1f, 10);
        const int arm = add(S + "Arm", shoulder, 0.1f * s, 0, 10);
        add(S + "ArmTwist", arm, 0.1f * s, 0, 2);
        const int forearm = add(S + "ForeArm", arm, 0.25f * s, 0, 10);
        const int hand = add(S + "Hand", forearm, 0.25f * s, 0, 10);
        for (const char* finger : {"Thumb", "Index", "Middle", "Ring", "Pinky"}) {
            int parent = hand;
            // Three joints in a chain, each the parent of the next. The left thumb gets a fourth,
            // so the left side has 27 joints and the right side 26.
            for (int k = 1; k <= 3; ++k) parent = add(S + "Hand" + finger + std::to_string(k), parent, 0.03f * s, 0, 1);
            if (S == "Left" && std::string(finger) == "Thumb") add("LeftHandThumb4", parent, 0.02f, 0, 0);
        }
        const int upLeg = add(S + "UpLeg", hips, 0.1f * s, -0.05f, 10);
        add(S + "UpLegTwist", upLeg, 0, -0.2f, 2);
        const int leg = add(S + "Leg", upLeg, 0, -0.4f, 10), foot = add(S + "Foot", leg, 0, -0.4f, 10);
        const int toe = add(S + "ToeBase", foot, 0, -0.05f, 10);
        add(S + "Toe_End", toe, 0, 0, 0);
    }
    for (std::size_t j = 0; j < m.joints.size(); ++j)
        if (m.joints[j].name == "mixamorig:" + turned) m.turned = static_cast<int>(j);
    return m;
}
