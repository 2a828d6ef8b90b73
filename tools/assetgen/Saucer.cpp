/*
 * Builds the saucer as one textured surface made of stacked round parts and a circle of lamp
 * diamonds. build() first has the paint functions fill separate regions of one atlas, then turns
 * profiles of radius and height into tubes with addTube(), and adds the dome and the lamps.
 * Painters and geometry share two coordinates: lu runs round the hull, and lv runs from a part's
 * first ring (0) to its last (1). Reversing a profile would therefore turn its picture over as
 * well.
 */
#include "tools/assetgen/Saucer.h"

#include <cmath>

#include "tools/assetgen/Atlas.h"
#include "tools/assetgen/MeshBuilder.h"
#include "tools/assetgen/Shapes.h"

namespace saucer {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Twice kLamps, so each lamp stands on a corner of the hull, at radius 1.025. In the middle of a
// flat side the rim is only 1.025 * cos(7.5 degrees) = 1.016 from the axis.
constexpr int kSides = 24;
constexpr int kLamps = 12;

// x, y, width and height in atlas pixels. The regions fill the 256 x 256 atlas without overlapping
// (96 + 64 + 32 + 64 rows), so enlarging one means shrinking another.
const Region kTopRegion{0, 0, 256, 96};
const Region kBottomRegion{0, 96, 256, 64};
const Region kRimRegion{0, 160, 256, 32};
const Region kDomeRegion{0, 192, 128, 64};
const Region kEmitterRegion{128, 192, 64, 64};
const Region kLampRegion{192, 192, 64, 64};

Rgba paintTop(double lu, double lv) {
    // Brushed silver, darker towards the rim, with radial panel seams and a
    // band of violet trim near the dome.
    Rgba c = mix(rgbHex(0x8E96A3), rgbHex(0xE4E8EE), static_cast<float>(0.35 + 0.65 * lv));
    // Distance to the nearest of 12 seams, in panel widths: 0 at lu = 0 or 1/12, 0.5 at lu = 1/24.
    // It agrees at lu = 0 and 1, so the pattern closes round the hull.
    const double seam = std::fabs(std::fmod(lu * 12 + 0.5, 1.0) - 0.5);
    c = over(c, rgbHex(0x5D6470), smooth(0.03, 0.01, seam) * smooth(0.05, 0.15, lv) * smooth(0.9, 0.8, lv));
    // Subtracting the half width makes the distance negative inside the band, here from lv 0.675
    // to 0.765.
    c = over(c, rgbHex(0x6B3FA0), smooth(0.02, 0.0, std::fabs(lv - 0.72) - 0.045));
    c = over(c, rgbHex(0x4A4F5A), smooth(0.02, 0.0, std::fabs(lv - 0.18) - 0.015));
    // Portholes between the seams.
    const double pu = std::fmod(lu * 12, 1.0) - 0.5, pv = (lv - 0.42) * 2.4;
    // The scales set the size: a radius of 0.2 reaches 0.2/12 in lu and 0.2/2.4 = 0.083 in lv.
    const double r = std::sqrt(pu * pu + pv * pv);
    c = over(c, rgbHex(0x2A2F3A), smooth(0.2, 0.17, r));
    c = over(c, rgbHex(0x9FF0FF), smooth(0.15, 0.12, r));
    return c;
}

// lv is 0 beside the emitter and 1 at the rim, so the hull darkens outwards.
Rgba paintBottom(double lu, double lv) {
    Rgba c = mix(rgbHex(0x9AA1AD), rgbHex(0x4E5562), static_cast<float>(lv));
    for (double ring : {0.3, 0.6, 0.85}) c = over(c, rgbHex(0x3C424D), smooth(0.03, 0.0, std::fabs(lv - ring) - 0.01));
    const double seam = std::fabs(std::fmod(lu * 8 + 0.5, 1.0) - 0.5);
    c = over(c, rgbHex(0x3C424D), smooth(0.025, 0.01, seam) * smooth(0.3, 0.35, lv));
    return c;
}

Rgba paintRim(double lu, double lv) {
    // A dark band; the painted lamps sit between the real ones.
    Rgba c = rgbHex(0x2B2E38);
    c = over(c, rgbHex(0xB8BEC8), smooth(0.12, 0.0, std::fabs(lv - 0.5) - 0.42));
    const double du = std::fmod(lu * kLamps * 2 + 0.5, 1.0) - 0.5, dv = (lv - 0.5) * 0.5;
    const double r = std::sqrt(du * du + dv * dv);
    // Spots sit where lu * 24 is whole. Even ones are warm and fall midway between the diamonds,
    // which build() puts at lu = (i + 0.5) / 12. lu = 0 and 1 give 0 and 24, both even, so the
    // colours meet.
    const bool warm = static_cast<int>(std::floor(lu * kLamps * 2 + 0.5)) % 2 == 0;
    c = over(c, warm ? rgbHex(0xFFD54A) : rgbHex(0x5CF2FF), smooth(0.3, 0.18, r));
    c = over(c, rgbHex(0xFFFFFF), smooth(0.12, 0.05, r));
    return c;
}

Rgba paintDome(double lu, double lv) {
    // Tinted glass with a bright reflection and a hint of a pilot inside.
    Rgba c = mix(rgbHex(0x2D7FBF), rgbHex(0x9FE3FF), static_cast<float>(lv));
    // Doubling the lu distance (the factor 4 under the root) makes the reflection half as wide in
    // lu as in lv.
    const double hu = lu - 0.32, hv = lv - 0.62;
    c = over(c, rgbHex(0xFFFFFF), 0.85 * smooth(0.16, 0.04, std::sqrt(hu * hu * 4 + hv * hv)));
    const double gu = std::fabs(lu - 0.75), gv = lv - 0.35;
    c = over(c, rgbHex(0x5FD35A), 0.7 * smooth(0.12, 0.08, std::sqrt(gu * gu * 3 + gv * gv)));
    return c;
}

}  // namespace

ModelAssets build() {
    ModelAssets out;
    out.meshFile = "SpaceShip.rvm";
    out.textureFile = "SpaceShip.png";

    Atlas atlas(256, 256, rgbHex(0x9AA1AD));
    atlas.paint(kTopRegion, paintTop);
    atlas.paint(kBottomRegion, paintBottom);
    atlas.paint(kRimRegion, paintRim);
    atlas.paint(kDomeRegion, paintDome);
    // The emitter's first ring is its centre, so 1 - lv makes it palest there and darkest at the
    // edge.
    atlas.paint(kEmitterRegion, [](double, double lv) { return mix(rgbHex(0x1F8A3A), rgbHex(0xC8FFB0), static_cast<float>(1 - lv)); });
    atlas.paint(kLampRegion, [](double, double lv) { return mix(rgbHex(0xFFE680), rgbHex(0xFFFFFF), static_cast<float>(lv)); });

    MeshBuilder mesh;
    mesh.beginSurface("SpaceShip.png");
    const Vec3 inside{0, 0.05, 0};
    // Spaces lv by ring number, not by height: three rings get 0, 0.5 and 1. A profile needs at
    // least two points, or the division is by zero.
    auto lathe = [&](const Region& region, std::vector<std::pair<double, double>> profile, Facing facing) {
        std::vector<Ring> rings;
        for (std::size_t k = 0; k < profile.size(); ++k) {
            Ring r;
            r.centre = {0, profile[k].second, 0};
            r.rx = r.rz = profile[k].first;
            r.lv = static_cast<double>(k) / (profile.size() - 1);
            rings.push_back(r);
        }
        addTube(mesh, atlas, region, rings, kSides, {0, 0, 1}, facing);
    };
    // Emitter, lower hull, rim band, upper hull (radius, height), each its
    // own part so the edges between them stay crisp.
    lathe(kEmitterRegion, {{0.0, -0.235}, {0.16, -0.228}, {0.25, -0.195}}, MeshBuilder::towards({0, -1, 0}));
    // Each hull part starts at the radius and height where the one before it ended. Change both
    // copies together, or a gap opens.
    lathe(kBottomRegion, {{0.25, -0.195}, {0.5, -0.162}, {0.74, -0.105}, {0.9, -0.05}, {0.985, -0.01}},
          MeshBuilder::awayFrom(inside));
    lathe(kRimRegion, {{0.985, -0.01}, {1.025, 0.03}, {0.985, 0.07}}, MeshBuilder::awayFrom(inside));
    lathe(kTopRegion, {{0.985, 0.07}, {0.84, 0.122}, {0.64, 0.165}, {0.47, 0.19}},
          MeshBuilder::awayFrom({0, -0.3, 0}));
    // The dome: a flattened half sphere over the middle.
    {
        std::vector<Ring> rings;
        const int n = 5;
        for (int k = 0; k < n; ++k) {
            // Five rings at 0, 22.5, 45, 67.5 and 90 degrees. The middle one has height 0.185 +
            // 0.36 * 0.707 = 0.44 and radius 0.33. The first lies 0.005 below the upper hull's
            // last ring, so no slit shows.
            const double a = (kPi / 2) * k / (n - 1);
            Ring r;
            r.centre = {0, 0.185 + 0.36 * std::sin(a), 0};
            // cos(kPi / 2) is not exactly 0 in floating point; the literal 0 closes the top in a
            // single point.
            r.rx = r.rz = (k == n - 1) ? 0.0 : 0.47 * std::cos(a);
            r.lv = static_cast<double>(k) / (n - 1);
            rings.push_back(r);
        }
        addTube(mesh, atlas, kDomeRegion, rings, kSides, {0, 0, 1}, MeshBuilder::awayFrom({0, 0.1, 0}));
    }
    // Lamps: little diamonds standing out of the rim band.
    for (int i = 0; i < kLamps; ++i) {
        const double a = 2 * kPi * (i + 0.5) / kLamps;
        // The same angle convention as addTube() with reference +Z. Until the loop body ends, this
        // name hides the ModelAssets called out.
        const Vec3 out{std::sin(a), 0, -std::cos(a)};
        const Vec3 side{std::cos(a), 0, std::sin(a)};
        const Vec3 centre = out * 1.025 + Vec3{0, 0.03, 0};
        const double s = 0.045;
        const double lu = 0.5, lvMid = 0.5;
        std::vector<GridVertex> v(6);
        // Outer tip, top, one side, bottom, other side, inner tip. The tips lie at radius 1.079
        // and 1.007, so the inner one is sunk into the rim.
        const Vec3 points[6] = {centre + out * (s * 1.2), centre + Vec3{0, s, 0}, centre + side * s,
                                centre + Vec3{0, -s, 0}, centre - side * s, centre - out * (s * 0.4)};
        for (int k = 0; k < 6; ++k) {
            v[k].position = points[k];
            v[k].u = atlas.u(kLampRegion, lu);
            v[k].v = atlas.v(kLampRegion, k == 0 ? 1.0 : lvMid);
        }
        // Four triangles fan round the outer tip (0) and four round the inner tip (5); the indices
        // depend on the order of points.
        mesh.addTriangles(v, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4},
                          MeshBuilder::awayFrom(centre));
    }
    out.mesh = mesh.build();
    out.texture = atlas.image();
    return out;
}

}  // namespace saucer
