#include "tests/tools/rvconvert/GltfFixture.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Builder {
    std::string bin;
    std::string views, accessors;
    unsigned viewCount = 0;

    template <class T>
    unsigned add(const std::vector<T>& data, int componentType, const std::string& type, const std::string& extra = "") {
        while (bin.size() % 4) bin += '\0';
        const std::size_t offset = bin.size();
        bin.append(reinterpret_cast<const char*>(data.data()), data.size() * sizeof(T));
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

std::string document(const GltfModel& m, bool binary, std::string* bufferBytes = nullptr) {
    Builder b;
    const unsigned triangles = m.bones ? m.bones : 1;
    std::vector<float> positions;
    for (unsigned t = 0; t < triangles; ++t)
        for (float p : {float(t), 0.f, 0.f, float(t) + 1, 0.f, 0.f, float(t), 1.f, 0.f}) positions.push_back(p);
    const unsigned pos = b.add(positions, 5126, "VEC3",
                               ", \"min\": [0, 0, 0], \"max\": [" + std::to_string(triangles) + ", 1, 0]");
    std::string attributes = "\"POSITION\": " + std::to_string(pos);
    std::string nodes, skins, animations, sceneNodes;
    if (m.bones) {
        std::vector<std::uint16_t> joints;
        std::vector<float> weights;
        for (unsigned t = 0; t < triangles; ++t)
            for (int corner = 0; corner < 3; ++corner) {
                for (std::uint16_t j : {std::uint16_t(t + 1), std::uint16_t(0), std::uint16_t(0), std::uint16_t(0)})
                    joints.push_back(j);
                for (float w : {m.weight, 0.f, 0.f, 0.f}) weights.push_back(w);
            }
        attributes += ", \"JOINTS_0\": " + std::to_string(b.add(joints, 5123, "VEC4"));
        attributes += ", \"WEIGHTS_0\": " + std::to_string(b.add(weights, 5126, "VEC4"));
        std::string jointList, children;
        for (unsigned j = 0; j <= m.bones; ++j) jointList += (j ? ", " : "") + std::to_string(j + 1);
        for (unsigned j = 1; j <= m.bones; ++j) children += (j > 1 ? ", " : "") + std::to_string(j + 1);
        nodes = "  {\"mesh\": 0, \"skin\": 0},\n  {\"name\": \"root\", \"children\": [" + children + "]}";
        for (unsigned j = 1; j <= m.bones; ++j) nodes += ",\n  {\"name\": \"bone" + std::to_string(j) + "\"}";
        std::string bind;
        if (m.inverseBindMatrices) {
            std::vector<float> matrices;
            for (unsigned j = 0; j <= m.bones; ++j)
                for (int k = 0; k < 16; ++k) matrices.push_back(k % 5 == 0 ? 1.f : 0.f);
            bind = ", \"inverseBindMatrices\": " + std::to_string(b.add(matrices, 5126, "MAT4"));
        }
        skins = ",\n \"skins\": [{\"joints\": [" + jointList + "]" + bind + "}]";
        const unsigned times = b.add(std::vector<float>{0, 1}, 5126, "SCALAR", ", \"min\": [0], \"max\": [1]");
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
