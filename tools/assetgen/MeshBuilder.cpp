#include "tools/assetgen/MeshBuilder.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <stdexcept>
#include <tuple>

void MeshBuilder::beginSurface(const std::string& texture) {
    _surfaces.push_back(Surface{texture, {}, {}});
}

void MeshBuilder::addGrid(int rows, int cols, const std::function<GridVertex(int, int)>& fn, Facing facing) {
    if (_surfaces.empty()) throw std::logic_error("addGrid before beginSurface");
    Surface& s = _surfaces.back();
    const std::size_t first = s.vertices.size(), firstCorner = s.triangles.size();
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            GridVertex g = fn(i, j);
            s.vertices.push_back(Vertex{g.position, {}, g.u, g.v, g.weights});
        }
    auto index = [&](int i, int j) { return static_cast<std::uint32_t>(first + static_cast<std::size_t>(i) * cols + j); };
    auto same = [&](std::uint32_t a, std::uint32_t b) {
        return length(s.vertices[a].position - s.vertices[b].position) < 1e-9;
    };
    auto tri = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        if (same(a, b) || same(b, c) || same(a, c)) return;
        s.triangles.insert(s.triangles.end(), {a, b, c});
    };
    for (int i = 0; i + 1 < rows; ++i)
        for (int j = 0; j + 1 < cols; ++j) {
            tri(index(i, j), index(i, j + 1), index(i + 1, j + 1));
            tri(index(i, j), index(i + 1, j + 1), index(i + 1, j));
        }
    finishPart(first, firstCorner, facing);
}

void MeshBuilder::addTriangles(const std::vector<GridVertex>& vertices, const std::vector<std::uint32_t>& corners,
                               Facing facing) {
    if (_surfaces.empty()) throw std::logic_error("addTriangles before beginSurface");
    Surface& s = _surfaces.back();
    const std::size_t first = s.vertices.size(), firstCorner = s.triangles.size();
    for (const GridVertex& g : vertices) s.vertices.push_back(Vertex{g.position, {}, g.u, g.v, g.weights});
    for (std::uint32_t c : corners) s.triangles.push_back(static_cast<std::uint32_t>(first + c));
    finishPart(first, firstCorner, facing);
}

void MeshBuilder::finishPart(std::size_t firstVertex, std::size_t firstCorner, Facing facing) {
    Surface& s = _surfaces.back();
    auto pos = [&](std::size_t corner) { return s.vertices[s.triangles[corner]].position; };

    // Turn the part's faces outwards.
    Vec3 centre;
    for (std::size_t v = firstVertex; v < s.vertices.size(); ++v) centre = centre + s.vertices[v].position;
    centre = centre * (1.0 / std::max<std::size_t>(1, s.vertices.size() - firstVertex));
    if (facing.mode == Facing::AwayFromPoint) centre = facing.v;
    double volume = 0;
    Vec3 normalSum;
    for (std::size_t c = firstCorner; c < s.triangles.size(); c += 3) {
        const Vec3 a = pos(c) - centre, b = pos(c + 1) - centre, d = pos(c + 2) - centre;
        const Vec3 n = cross(b - a, d - a);
        volume += dot(a, n);
        normalSum = normalSum + n;
    }
    const bool flip = facing.mode == Facing::TowardsDirection ? dot(normalSum, facing.v) < 0 : volume < 0;
    if (flip)
        for (std::size_t c = firstCorner; c < s.triangles.size(); c += 3) std::swap(s.triangles[c + 1], s.triangles[c + 2]);

    // Smooth normals over shared positions within the part.
    std::map<std::tuple<long long, long long, long long>, Vec3> sums;
    auto key = [](Vec3 p) {
        return std::make_tuple(std::llround(p.x * 1e6), std::llround(p.y * 1e6), std::llround(p.z * 1e6));
    };
    for (std::size_t c = firstCorner; c < s.triangles.size(); c += 3) {
        const Vec3 n = cross(pos(c + 1) - pos(c), pos(c + 2) - pos(c));  // length = twice the area
        for (int k = 0; k < 3; ++k) sums[key(pos(c + k))] = sums[key(pos(c + k))] + n;
    }
    for (std::size_t v = firstVertex; v < s.vertices.size(); ++v) {
        Vec3 n = normalized(sums[key(s.vertices[v].position)]);
        if (length(n) == 0) n = {0, 1, 0};
        s.vertices[v].normal = n;
    }
}

std::uint32_t MeshBuilder::slotOf(std::uint32_t bone) {
    auto it = _slots.find(bone);
    if (it != _slots.end()) return it->second;
    const auto slot = static_cast<std::uint32_t>(_influences.size());
    _influences.push_back(bone);
    _slots[bone] = slot;
    return slot;
}

std::size_t MeshBuilder::triangleCount() const {
    std::size_t n = 0;
    for (const Surface& s : _surfaces) n += s.triangles.size() / 3;
    return n;
}

std::size_t MeshBuilder::vertexCount() const {
    std::size_t n = 0;
    for (const Surface& s : _surfaces) n += s.vertices.size();
    return n;
}

rvformat::MeshData MeshBuilder::build() {
    // Influence slots are assigned in order of first use over the whole mesh,
    // so the slot table is known before any vertex is written.
    for (const Surface& s : _surfaces)
        for (const Vertex& v : s.vertices)
            for (const Influence& w : v.weights)
                if (w.weight > 0) slotOf(w.bone);

    rvformat::MeshData out;
    out.influences = _influences;
    for (const Surface& s : _surfaces) {
        rvformat::MeshSurface ms;
        ms.texture = s.texture;
        // Vertices no face uses (the corners of a pole whose triangles were
        // dropped) are left out, and the corners renumbered.
        std::vector<std::uint32_t> index(s.vertices.size(), UINT32_MAX);
        for (std::uint32_t c : s.triangles) index[c] = 0;
        std::uint32_t kept = 0;
        for (auto& i : index)
            if (i == 0) i = kept++;
        for (std::size_t vi = 0; vi < s.vertices.size(); ++vi) {
            if (index[vi] == UINT32_MAX) continue;
            const Vertex& v = s.vertices[vi];
            rvformat::MeshVertex mv;
            mv.x = static_cast<float>(v.position.x);
            mv.y = static_cast<float>(v.position.y);
            mv.z = static_cast<float>(v.position.z);
            mv.a = static_cast<float>(v.normal.x);
            mv.b = static_cast<float>(v.normal.y);
            mv.c = static_cast<float>(v.normal.z);
            mv.u = static_cast<float>(v.u);
            mv.v = static_cast<float>(v.v);
            if (!_influences.empty()) {
                // Merge repeated bones, keep the four strongest, renormalise.
                std::map<std::uint32_t, double> merged;
                for (const Influence& w : v.weights)
                    if (w.weight > 0) merged[w.bone] += w.weight;
                std::vector<Influence> list;
                for (const auto& [bone, weight] : merged) list.push_back({bone, weight});
                std::stable_sort(list.begin(), list.end(),
                                 [](const Influence& p, const Influence& q) { return p.weight > q.weight; });
                if (list.size() > 4) list.resize(4);
                double total = 0;
                for (const Influence& w : list) total += w.weight;
                mv.weights.assign(_influences.size(), 0.0f);
                if (total > 0) {
                    // The strongest weight takes up the rounding, so the
                    // stored floats add up to 1 as closely as floats can.
                    float rest = 1.0f;
                    for (std::size_t k = 1; k < list.size(); ++k) {
                        const float f = static_cast<float>(list[k].weight / total);
                        mv.weights[_slots.at(list[k].bone)] = f;
                        rest -= f;
                    }
                    mv.weights[_slots.at(list[0].bone)] = rest;
                }
            }
            ms.vertices.push_back(std::move(mv));
        }
        for (std::size_t c = 0; c < s.triangles.size(); c += 3)
            ms.faces.push_back(
                rvformat::MeshFace{{index[s.triangles[c]], index[s.triangles[c + 1]], index[s.triangles[c + 2]]}});
        out.surfaces.push_back(std::move(ms));
    }
    return out;
}

Weights chainWeights(const std::vector<std::uint32_t>& bones, const std::vector<double>& joints, double s,
                     double blend) {
    // joints has bones.size() + 1 entries.
    std::size_t k = 0;
    while (k + 1 < bones.size() && s > joints[k + 1]) ++k;
    Weights w;
    // Share with the previous bone near joint k, with the next near joint k+1.
    if (k > 0 && s - joints[k] < blend) {
        const double t = 0.5 + 0.5 * std::max(0.0, s - joints[k]) / blend;
        w.push_back({bones[k], t});
        w.push_back({bones[k - 1], 1 - t});
    } else if (k + 1 < bones.size() && joints[k + 1] - s < blend) {
        const double t = 0.5 + 0.5 * std::max(0.0, joints[k + 1] - s) / blend;
        w.push_back({bones[k], t});
        w.push_back({bones[k + 1], 1 - t});
    } else {
        w.push_back({bones[k], 1.0});
    }
    return w;
}
