#include "tools/assetgen/Arena.h"

#include <cmath>
#include <cstdint>

#include "tools/assetgen/Atlas.h"
#include "tools/assetgen/MeshBuilder.h"
#include "tools/assetgen/Random.h"
#include "tools/assetgen/Shapes.h"

namespace arena {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTau = 2 * kPi;
constexpr int kSides = 48;
constexpr int kDrips = 22;

const Region kTopRegion{0, 0, 512, 512};
const Region kSideRegion{512, 0, 512, 256};
const Region kConeRegion{512, 256, 512, 256};

// A chocolate scoop (dark enough for the green beam and the character to
// stand out on it, the game's light being bright) under strawberry sauce.
const Rgba kScoop = rgbHex(0x74452A);
const Rgba kScoopShade = rgbHex(0x5E3620);
const Rgba kSauce = rgbHex(0xF0709E);
const Rgba kSauceLight = rgbHex(0xFFA3C4);
const Rgba kWaffle = rgbHex(0xD99A4E);
const Rgba kWaffleDark = rgbHex(0xA86A2C);

// How far down the side (0 at the rim) the chocolate reaches at angle lu.
double dripLength(double lu) {
    const double x = lu * kDrips;
    const double i = std::floor(x), f = x - i;
    Random r{static_cast<std::uint32_t>(1000 + static_cast<int>(i) % kDrips * 7919)};
    const double len = 0.35 + 0.55 * r.next();
    const double width = 0.22 + 0.12 * r.next();
    const double d = std::fabs(f - 0.5) / width;
    const double tongue = d < 1 ? len * std::sqrt(1 - d * d) : 0;
    return 0.18 + 0.04 * std::sin(lu * kTau * 9) + tongue;
}

// Angle around the arena (lu, 0 at -Z, turning towards +X) of a point.
double aroundOf(double x, double z) {
    double a = std::atan2(x, -z) / kTau;
    return a < 0 ? a + 1 : a;
}

struct Sprinkle {
    double x, z, angle, length;
    Rgba colour;
};

std::vector<Sprinkle> sprinkles() {
    const Rgba colours[] = {rgbHex(0xFF4F7B), rgbHex(0x4FC3FF), rgbHex(0xFFE14F), rgbHex(0x7BE35A),
                            rgbHex(0xB07BFF), rgbHex(0xFF9A3C), rgbHex(0xFFFFFF)};
    Random r{12345};
    std::vector<Sprinkle> out;
    while (out.size() < 330) {
        const double x = (r.next() * 2 - 1) * kTopRadius, z = (r.next() * 2 - 1) * kTopRadius;
        if (x * x + z * z > 6.4 * 6.4) continue;
        out.push_back({x, z, r.next() * kPi, 0.12 + 0.07 * r.next(), colours[static_cast<int>(r.next() * 7) % 7]});
    }
    return out;
}

void paintTop(Atlas& atlas) {
    Image& img = atlas.image();
    const Region& R = kTopRegion;
    // Planar mapping: x from -7 to 7 across, z from -7 (top of the region) to 7.
    auto toPixel = [&](double x, double z, double& px, double& py) {
        px = R.x + (x / kTopRadius * 0.5 + 0.5) * R.w;
        py = R.y + (z / kTopRadius * 0.5 + 0.5) * R.h;
    };
    for (int y = 0; y < R.h; ++y)
        for (int x = 0; x < R.w; ++x) {
            const double wx = ((x + 0.5) / R.w * 2 - 1) * kTopRadius, wz = ((y + 0.5) / R.h * 2 - 1) * kTopRadius;
            const double r = std::sqrt(wx * wx + wz * wz);
            const double lu = aroundOf(wx, wz);
            // Soft scoop ripples in the vanilla.
            const double ripple = 0.5 + 0.5 * std::sin(r * 2.3 + std::sin(lu * kTau * 5) * 1.2);
            Rgba c = over(kScoop, kScoopShade, 0.45 * ripple + 0.3 * smooth(4.5, 6.6, r));
            c = over(c, rgbHex(0x8A5836), 0.35 * smooth(0.85, 1.0, ripple) * (1 - smooth(5.5, 6.5, r)));
            // A ring of sauce round the edge with a wavy inner line.
            const double edge = 6.62 + 0.12 * std::sin(lu * kTau * 11) + 0.06 * std::sin(lu * kTau * 29);
            const double sauce = smooth(edge - 0.04, edge + 0.04, r);
            c = over(c, over(kSauce, kSauceLight, 0.5 * smooth(edge + 0.25, edge, r)), sauce);
            img.at(R.x + x, R.y + y) = c;
        }
    for (const Sprinkle& s : sprinkles()) {
        double x0, y0, x1, y1;
        const double dx = std::cos(s.angle) * s.length / 2, dz = std::sin(s.angle) * s.length / 2;
        toPixel(s.x - dx, s.z - dz, x0, y0);
        toPixel(s.x + dx, s.z + dz, x1, y1);
        img.line(static_cast<float>(x0 + 0.6), static_cast<float>(y0 + 0.6), static_cast<float>(x1 + 0.6),
                 static_cast<float>(y1 + 0.6), 1.5f, rgb(0.2f, 0.1f, 0.05f, 0.5f));
        img.line(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1), 1.5f,
                 s.colour);
    }
}

Rgba paintSide(double lu, double lv) {
    // lv = 1 at the rim, 0 where the scoop tucks under onto the cone.
    const double down = 1 - lv;
    Rgba c = over(kScoop, kScoopShade, 0.6 * smooth(0.4, 1.0, down));
    const double drip = dripLength(lu);
    const double sauce = smooth(drip + 0.015, drip - 0.015, down);
    c = over(c, over(kSauce, kSauceLight, 0.6 * smooth(0.1, 0.0, std::fabs(std::fmod(lu * kDrips, 1.0) - 0.42))), sauce);
    return c;
}

Rgba paintCone(double lu, double lv) {
    // Waffle: two families of diagonal grooves; lv = 1 at the top edge.
    const double a = lu * 48, b = lv * 14;
    const double g1 = std::fabs(std::fmod(a + b + 100, 1.0) - 0.5), g2 = std::fabs(std::fmod(a - b + 100, 1.0) - 0.5);
    const double groove = smooth(0.12, 0.04, std::fmin(g1, g2));
    Rgba c = over(kWaffle, rgbHex(0xE8B36A), 0.4 * smooth(0.3, 0.0, std::fmin(g1, g2) - 0.25));
    c = over(c, kWaffleDark, groove);
    c = over(c, rgbHex(0x8C5623), 0.4 * smooth(0.3, 0.0, lv));
    // The rolled top edge of the cone.
    c = over(c, rgbHex(0xC98A43), smooth(0.9, 0.93, lv));
    return c;
}

}  // namespace

ModelAssets build() {
    ModelAssets out;
    out.meshFile = "IceCreamWorld.rvm";
    out.textureFile = "IceCreamWorld.png";

    Atlas atlas(1024, 512, kScoop);
    paintTop(atlas);
    atlas.paint(kSideRegion, paintSide);
    atlas.paint(kConeRegion, paintCone);

    MeshBuilder mesh;
    mesh.beginSurface("IceCreamWorld.png");

    // The top: a flat disc with planar texture coordinates.
    {
        const double radii[] = {0.0, 2.4, 4.6, 6.2, 6.75, kTopRadius};
        const int rows = 6;
        mesh.addGrid(
            rows, kSides + 1,
            [&](int i, int j) {
                const double a = kTau * j / kSides, r = radii[i];
                GridVertex g;
                g.position = {r * std::sin(a), 0, -r * std::cos(a)};
                g.u = atlas.u(kTopRegion, g.position.x / kTopRadius * 0.5 + 0.5);
                g.v = atlas.v(kTopRegion, 1 - (g.position.z / kTopRadius * 0.5 + 0.5));
                return g;
            },
            MeshBuilder::towards({0, 1, 0}));
    }
    // The scoop's rounded side, rolling under onto the cone.
    auto lathe = [&](const Region& region, std::vector<std::pair<double, double>> profile, Facing facing) {
        std::vector<Ring> rings;
        for (std::size_t k = 0; k < profile.size(); ++k) {
            Ring r;
            r.centre = {0, profile[k].second, 0};
            r.rx = r.rz = profile[k].first;
            r.lv = 1 - static_cast<double>(k) / (profile.size() - 1);
            rings.push_back(r);
        }
        addTube(mesh, atlas, region, rings, kSides, {0, 0, 1}, facing);
    };
    lathe(kSideRegion,
          {{kTopRadius, 0.0}, {7.16, -0.07}, {7.3, -0.22}, {7.36, -0.42}, {7.3, -0.64}, {7.12, -0.84}, {6.85, -0.99},
           {6.5, -1.08}},
          MeshBuilder::awayFrom({0, -0.5, 0}));
    lathe(kConeRegion,
          {{6.55, -1.0}, {6.62, -1.18}, {6.3, -1.45}, {5.3, -2.6}, {4.1, -4.0}, {2.8, -5.5}, {1.5, -7.0}, {0.35, -8.3},
           {0.0, -8.5}},
          MeshBuilder::awayFrom({0, -2.5, 0}));
    out.mesh = mesh.build();
    out.texture = atlas.image();
    return out;
}

}  // namespace arena
