/*
 * Turns lists of rings into skinned, textured grids. ellipsoidRings() only produces such a list;
 * addTube() gives each ring a frame square to the tube's course and hands the mesh builder a
 * function that computes any grid vertex from it.
 */
#include "tools/assetgen/Shapes.h"

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void addTube(MeshBuilder& mesh, const Atlas& atlas, const Region& region, const std::vector<Ring>& rings, int sides,
             Vec3 reference, Facing facing) {
    const int n = static_cast<int>(rings.size());
    std::vector<Vec3> along(n), across(n);
    for (int i = 0; i < n; ++i) {
        // The direction at a ring comes from its two neighbours, which smooths bends; an end ring
        // uses itself and its one neighbour.
        const Vec3 prev = rings[i > 0 ? i - 1 : i].centre, next = rings[i + 1 < n ? i + 1 : i].centre;
        Vec3 t = normalized(next - prev);
        // Coinciding centres, or a single ring, give a zero vector; up stands in for it.
        if (length(t) == 0) t = {0, 1, 0};
        // The reference must not be parallel to the tube, or nothing is left here and the ring
        // collapses to its centre.
        const Vec3 b = normalized(reference - t * dot(reference, t));
        along[i] = b;
        across[i] = cross(t, b);
    }
    // The first and last columns share a position but need lu 0 and 1, hence 25 columns for 24
    // sides.
    mesh.addGrid(
        n, sides + 1,
        [&](int i, int j) {
            const Ring& r = rings[i];
            const double phi = 2 * kPi * j / sides;
            GridVertex g;
            g.position = r.centre + across[i] * (r.rx * std::sin(phi)) - along[i] * (r.rz * std::cos(phi));
            g.u = atlas.u(region, static_cast<double>(j) / sides);
            g.v = atlas.v(region, r.lv);
            g.weights = r.weights;
            return g;
        },
        facing);
}

std::vector<Ring> ellipsoidRings(Vec3 centre, Vec3 axis, double ra, double rx, double rz, int count,
                                 const Weights& weights) {
    std::vector<Ring> rings;
    for (int k = 0; k < count; ++k) {
        // count must be at least 2. With 5, ring 1 is at 45 degrees: 0.707 * ra before the centre,
        // with 0.707 of the full radii.
        const double theta = kPi * k / (count - 1);
        Ring r;
        r.centre = centre + axis * (-ra * std::cos(theta));
        const double s = (k == 0 || k == count - 1) ? 0.0 : std::sin(theta);
        r.rx = rx * s;
        r.rz = rz * s;
        r.lv = static_cast<double>(k) / (count - 1);
        r.weights = weights;
        rings.push_back(r);
    }
    return rings;
}
