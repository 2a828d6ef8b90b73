#include "tools/assetgen/Duke.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/assetgen/Atlas.h"
#include "tools/assetgen/MeshBuilder.h"
#include "tools/assetgen/Shapes.h"

namespace duke {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTau = 2 * kPi;

// Joints of the bind pose (model units). The character's left is +X.
constexpr double kShoulderX = 0.165, kShoulderY = 0.865;
const Vec3 kElbow{0.198, 0.685, -0.012};
const Vec3 kWrist{0.218, 0.515, 0.0};
const Vec3 kHip{0.078, 0.565, 0.0};
const Vec3 kKnee{0.082, 0.315, 0.012};
const Vec3 kAnkle{0.082, 0.082, -0.012};
const Vec3 kHeadCentre{0.0, 1.075, 0.005};
constexpr double kHeadRx = 0.122, kHeadRy = 0.135, kHeadRz = 0.122;

Vec3 mirrored(Vec3 v, int side) { return {v.x * side, v.y, v.z}; }

// Atlas layout of Duke.png (512 x 512).
const Region kHeadRegion{0, 0, 256, 256};
const Region kTorsoRegion{256, 0, 256, 256};
const Region kArmRegion{0, 256, 128, 192};
const Region kLegRegion{128, 256, 128, 192};
const Region kHandRegion{256, 256, 64, 64};
const Region kShoeRegion{320, 256, 128, 128};
const Region kSkinRegion{256, 320, 64, 64};
const Region kHairRegion{448, 256, 64, 64};

const Rgba kSkin = rgbHex(0xF4C39E);
const Rgba kSkinShade = rgbHex(0xE2A47F);
const Rgba kHair = rgbHex(0x5B3820);
const Rgba kHairLight = rgbHex(0x7A4D2C);
const Rgba kShirt = rgbHex(0xE0362C);
const Rgba kShirtDark = rgbHex(0xB4241D);
const Rgba kTrim = rgbHex(0xFFD23F);
const Rgba kPants = rgbHex(0x2F62B3);
const Rgba kPantsDark = rgbHex(0x234B8C);
const Rgba kBelt = rgbHex(0x3B2A1E);
const Rgba kShoe = rgbHex(0xF7F7F2);
const Rgba kSole = rgbHex(0x3A3A3A);
const Rgba kWhite = rgbHex(0xFFFFFF);
const Rgba kInk = rgbHex(0x1E1410);
const Rgba kIris = rgbHex(0x3F7FD9);
const Rgba kMouth = rgbHex(0x9C2F2F);

// Coverage of an ellipse of radii (a, b) at offset (dx, dy), with an edge
// about `soft` wide.
double ellipse(double dx, double dy, double a, double b, double soft) {
    const double d = std::sqrt((dx / a) * (dx / a) + (dy / b) * (dy / b));
    return 1 - smooth(1 - soft, 1 + soft, d);
}

// A five-pointed star of outer radius 1 centred at the origin (y up).
double star(double x, double y, double soft) {
    const double r = std::sqrt(x * x + y * y);
    double a = std::atan2(x, y);  // 0 pointing up
    const double sector = kTau / 5;
    a = std::fmod(a + kTau + sector / 2, sector) - sector / 2;
    // Radius of the star's outline at this angle: a line from the tip
    // (1, 0) to the inner corner (0.45, sector / 2).
    const double tipX = 1, innerR = 0.45, innerA = sector / 2;
    const double px = innerR * std::cos(innerA), py = innerR * std::sin(innerA);
    const double dirX = std::cos(std::fabs(a)), dirY = std::sin(std::fabs(a));
    // Intersect the ray (dirX, dirY) * t with the segment (tipX, 0) -> (px, py).
    const double ex = px - tipX, ey = py;
    const double den = dirX * ey - dirY * ex;
    const double t = (tipX * ey) / den;
    return 1 - smooth(t - soft, t + soft, r);
}

// --- painting ---------------------------------------------------------------

Rgba paintHead(double lu, double lv) {
    // Surface distances from the middle of the face, in model units.
    const double du = (lu - 0.5) * kTau * kHeadRx;
    const double dv = (lv - 0.5) * kPi * kHeadRy;
    const double around = std::fabs(lu - 0.5);  // 0 at the front, 0.5 at the back
    Rgba c = over(kSkin, kSkinShade, smooth(0.18, 0.35, around) * 0.4 + smooth(-0.12, -0.2, dv) * 0.3);

    // Cheeks.
    for (int side : {-1, 1}) c = over(c, rgbHex(0xF09A8A), 0.45 * ellipse(du - side * 0.066, dv + 0.03, 0.024, 0.016, 0.6));

    // Eyes: whites, irises, pupils, a glint.
    for (int side : {-1, 1}) {
        const double ex = du - side * 0.042, ey = dv - 0.022;
        c = over(c, kInk, ellipse(ex, ey, 0.027, 0.035, 0.12));
        c = over(c, kWhite, ellipse(ex, ey, 0.022, 0.030, 0.12));
        const double ix = ex + side * 0.004, iy = ey + 0.004;
        c = over(c, kIris, ellipse(ix, iy, 0.0135, 0.018, 0.15));
        c = over(c, kInk, ellipse(ix, iy, 0.008, 0.011, 0.2));
        c = over(c, kWhite, ellipse(ix - 0.005, iy - 0.006, 0.004, 0.004, 0.3));
        // Eyebrows: short arcs above the eyes.
        const double bx = du - side * 0.044, by = dv - 0.068 + 0.25 * bx * bx / 0.02;
        c = over(c, kHair, (1 - smooth(0.005, 0.009, std::fabs(by))) * (1 - smooth(0.022, 0.028, std::fabs(bx))));
    }

    // A wide smile with a hint of an open mouth.
    {
        const double mx = du, my = dv + 0.062;
        const double r = std::sqrt(mx * mx + (my - 0.05) * (my - 0.05));
        const double below = smooth(0.02, 0.03, 0.05 - my);
        const double inside = (1 - smooth(0.052, 0.056, r)) * below * (1 - smooth(0.036, 0.042, std::fabs(mx)));
        c = over(c, kMouth, inside);
        c = over(c, kInk, (1 - smooth(0.003, 0.0055, std::fabs(r - 0.054))) * below *
                              (1 - smooth(0.04, 0.046, std::fabs(mx))));
        // Teeth.
        c = over(c, kWhite, inside * smooth(-0.019, -0.014, -(0.05 - my - 0.015)) * (1 - smooth(-0.004, 0.0, -(my + 0.002))) * 0);
    }

    // Hair: a fringe at the front, lower at the sides, down to the nape.
    const double fringe = 0.085 + 0.012 * std::cos(du * 95) - 0.02 * smooth(0.0, 0.06, std::fabs(du));
    const double side = smooth(0.14, 0.26, around);
    const double hairline = fringe * (1 - side) + (-0.14) * side;
    const double hair = smooth(hairline - 0.004, hairline + 0.004, dv);
    if (hair > 0) {
        Rgba h = over(kHair, kHairLight, 0.5 + 0.5 * std::sin(lu * kTau * 14 + dv * 40));
        h = over(h, kHairLight, 0.5 * smooth(0.15, 0.22, dv));
        c = over(c, h, hair);
    }
    return c;
}

Rgba paintTorso(double lu, double lv, double yAt) {
    // lv runs from the crotch to the top of the neck; yAt maps it back to height.
    const double y = yAt;
    const double front = std::fabs(lu - 0.5);
    Rgba c = kShirt;
    c = over(c, kShirtDark, smooth(0.2, 0.4, front) * 0.35);
    // Star on the chest.
    // lu turns once round a chest about 0.95 units round: scale it to the height.
    const double sx = (lu - 0.5) * 0.95 / 0.06, sy = (y - 0.775) / 0.06;
    c = over(c, kTrim, star(sx, sy, 0.09));
    c = over(c, kWhite, star(sx / 0.72, sy / 0.72, 0.12));
    // Hem of the shirt.
    c = over(c, kTrim, smooth(0.004, 0.0, std::fabs(y - 0.645) - 0.008));
    // Collar, then the neck.
    c = over(c, kTrim, smooth(0.003, 0.0, std::fabs(y - 0.905) - 0.01));
    c = over(c, kSkin, smooth(0.912, 0.918, y));
    // Belt and trousers.
    if (y < 0.64) {
        Rgba p = over(kPants, kPantsDark, smooth(0.25, 0.45, front) * 0.5);
        p = over(p, kBelt, smooth(0.004, 0.0, std::fabs(y - 0.615) - 0.012));
        // Buckle.
        p = over(p, kTrim, (1 - smooth(0.02, 0.03, front)) * smooth(0.004, 0.0, std::fabs(y - 0.615) - 0.013));
        p = over(p, kBelt, (1 - smooth(0.008, 0.014, front)) * smooth(0.004, 0.0, std::fabs(y - 0.615) - 0.006));
        c = over(c, p, smooth(0.641, 0.637, y));
    }
    (void)lv;
    return c;
}

Rgba paintArm(double lu, double lv) {
    // lv = 0 at the shoulder, 1 at the wrist; a short sleeve over the top.
    Rgba c = over(kSkin, kSkinShade, 0.3 * smooth(0.3, 0.5, std::fabs(lu - 0.5)));
    const double sleeve = 0.36 + 0.02 * std::cos(lu * kTau);
    c = over(c, kShirt, smooth(sleeve + 0.01, sleeve - 0.01, lv));
    c = over(c, kTrim, smooth(0.012, 0.004, std::fabs(lv - sleeve + 0.03)) * smooth(sleeve + 0.01, sleeve - 0.01, lv));
    return c;
}

Rgba paintLeg(double lu, double lv) {
    // lv = 0 at the hip, 1 at the ankle: jeans with a seam and a cuff.
    Rgba c = over(kPants, kPantsDark, 0.45 * smooth(0.25, 0.5, std::fabs(lu - 0.5)));
    const double seam = std::min(std::fabs(lu - 0.25), std::fabs(lu - 0.75));
    c = over(c, kPantsDark, smooth(0.012, 0.004, seam));
    c = over(c, rgbHex(0x5C86CC), smooth(0.87, 0.9, lv));
    return c;
}

Rgba paintShoe(double lu, double lv) {
    // lu around the shoe (0 the sole, 0.5 the top), lv from heel to toe.
    const double up = std::fabs(lu - 0.5);  // 0 on top, 0.5 underneath
    Rgba c = kShoe;
    c = over(c, kShirt, smooth(0.02, 0.0, std::fabs(up - 0.24) - 0.04) * smooth(0.25, 0.35, lv) * smooth(0.85, 0.75, lv));
    c = over(c, kSole, smooth(0.36, 0.38, up));
    c = over(c, kShirt, (1 - smooth(0.0, 0.06, up)) * smooth(0.15, 0.2, lv) * smooth(0.55, 0.5, lv) * 0.9);
    return c;
}

// --- mesh -------------------------------------------------------------------

Weights only(Bone b) { return {{static_cast<std::uint32_t>(b), 1.0}}; }

void addHead(MeshBuilder& mesh, const Atlas& atlas) {
    const int count = 14;
    std::vector<Ring> rings;
    for (int k = 0; k < count; ++k) {
        const double theta = kPi * k / (count - 1);
        Ring r;
        const double s = (k == 0 || k == count - 1) ? 0.0 : std::sin(theta);
        // A slightly fuller jaw and a rounder crown than a plain ellipsoid.
        const double jaw = 1.0 + 0.06 * std::sin(theta * 2) * (theta < kPi / 2 ? 1 : 0);
        r.centre = kHeadCentre + Vec3{0, -kHeadRy * std::cos(theta), 0.012 * std::sin(theta)};
        r.rx = kHeadRx * s * jaw;
        r.rz = kHeadRz * s;
        r.lv = static_cast<double>(k) / (count - 1);
        // The bottom of the head follows the neck a little.
        if (k <= 2) r.weights = {{Head, 0.75}, {Neck, 0.25}};
        else r.weights = only(Head);
        rings.push_back(r);
    }
    addTube(mesh, atlas, kHeadRegion, rings, 18, {0, 0, 1});

    // Nose and ears.
    addTube(mesh, atlas, kSkinRegion, ellipsoidRings(kHeadCentre + Vec3{0, -0.012, 0.128}, {0, 0, 1}, 0.02, 0.018, 0.016, 5, only(Head)), 8, {0, 1, 0});
    for (int side : {-1, 1})
        addTube(mesh, atlas, kSkinRegion,
                ellipsoidRings(kHeadCentre + Vec3{side * 0.118, -0.005, -0.005}, {0, 1, 0}, 0.034, 0.018, 0.024, 5, only(Head)),
                8, {0, 0, 1});
    // A quiff of hair over the forehead.
    {
        std::vector<Ring> rings;
        const int n = 6;
        for (int k = 0; k < n; ++k) {
            const double t = static_cast<double>(k) / (n - 1);
            Ring r;
            r.centre = kHeadCentre + Vec3{0.01 * t, 0.11 + 0.05 * t, 0.07 + 0.035 * t - 0.04 * t * t};
            const double w = (k == n - 1) ? 0 : std::sin(kPi * (0.15 + 0.85 * t)) * (1 - 0.6 * t);
            r.rx = 0.055 * w + (k == 0 ? 0.0 : 0.0);
            r.rz = 0.03 * w;
            if (k == 0) r.rx = r.rz = 0;
            r.lv = t;
            r.weights = only(Head);
            rings.push_back(r);
        }
        addTube(mesh, atlas, kHairRegion, rings, 8, {0, 1, 0});
    }
}

void addTorso(MeshBuilder& mesh, const Atlas& atlas) {
    // (height, half width, half depth) from the crotch to the neck.
    const double profile[][3] = {
        {0.495, 0.0, 0.0},   {0.505, 0.075, 0.055}, {0.53, 0.122, 0.082}, {0.57, 0.138, 0.09},
        {0.62, 0.132, 0.086}, {0.67, 0.128, 0.082}, {0.72, 0.138, 0.088}, {0.78, 0.152, 0.094},
        {0.84, 0.158, 0.092}, {0.878, 0.14, 0.082}, {0.905, 0.085, 0.062}, {0.925, 0.047, 0.045},
        {0.98, 0.042, 0.042}, {1.0, 0.0, 0.0},
    };
    const std::vector<std::uint32_t> bones{Pelvis, Spine, Chest, Neck};
    const std::vector<double> joints{0.49, 0.65, 0.77, 0.915, 1.01};
    std::vector<Ring> rings;
    for (const auto& p : profile) {
        Ring r;
        r.centre = {0, p[0], 0.0};
        r.rx = p[1];
        r.rz = p[2];
        r.lv = (p[0] - 0.495) / (1.0 - 0.495);
        r.weights = chainWeights(bones, joints, p[0], 0.045);
        rings.push_back(r);
    }
    addTube(mesh, atlas, kTorsoRegion, rings, 18, {0, 0, 1});
}

void addArm(MeshBuilder& mesh, const Atlas& atlas, int side) {
    const Bone clav = side > 0 ? ClavicleL : ClavicleR, upper = side > 0 ? UpperArmL : UpperArmR;
    const Bone fore = side > 0 ? ForearmL : ForearmR, hand = side > 0 ? HandL : HandR;
    const Vec3 start{0.11, 0.872, 0.0}, shoulder{kShoulderX, kShoulderY - 0.005, 0.0};
    // Points along the arm and their radii.
    struct P { Vec3 at; double r; };
    const P pts[] = {
        {start, 0.0},
        {lerp(start, shoulder, 0.35), 0.042},
        {lerp(start, shoulder, 0.8), 0.05},
        {lerp(shoulder, kElbow, 0.15), 0.049},
        {lerp(shoulder, kElbow, 0.45), 0.044},
        {lerp(shoulder, kElbow, 0.8), 0.039},
        {kElbow, 0.037},
        {lerp(kElbow, kWrist, 0.25), 0.038},
        {lerp(kElbow, kWrist, 0.55), 0.034},
        {lerp(kElbow, kWrist, 0.85), 0.029},
        {kWrist, 0.027},
        {kWrist + Vec3{0.001, -0.012, 0}, 0.0},
    };
    const double dShoulder = length(shoulder - start), dElbow = dShoulder + length(kElbow - shoulder);
    const double dWrist = dElbow + length(kWrist - kElbow);
    std::vector<Ring> rings;
    double s = 0;
    Vec3 prev = start;
    for (const P& p : pts) {
        s += length(p.at - prev);
        prev = p.at;
        Ring r;
        r.centre = mirrored(p.at, side);
        r.rx = p.r;
        r.rz = p.r * 1.05;
        r.lv = s / (dWrist + 0.012);
        r.weights = chainWeights({clav, upper, fore, hand}, {0, dShoulder, dElbow, dWrist, dWrist + 1}, s, 0.04);
        rings.push_back(r);
    }
    // The shoulder turns with the chest as well as the arm.
    rings[0].weights = {{clav, 0.6}, {Chest, 0.4}};
    rings[1].weights = {{clav, 0.7}, {Chest, 0.3}};
    addTube(mesh, atlas, kArmRegion, rings, 10, {0, 0, 1});

    // A mitten hand with a thumb.
    const Vec3 palm = mirrored(kWrist + Vec3{0.004, -0.058, 0.004}, side);
    std::vector<Ring> hr = ellipsoidRings(palm, normalized(mirrored(Vec3{0.05, -1, 0.02}, side)), 0.062, 0.024, 0.038, 7, only(hand));
    hr.front().weights = hr[1].weights = {{hand, 0.8}, {fore, 0.2}};
    addTube(mesh, atlas, kHandRegion, hr, 8, {0, 0, 1});
    addTube(mesh, atlas, kHandRegion,
            ellipsoidRings(mirrored(kWrist + Vec3{-0.006, -0.04, 0.03}, side), normalized(Vec3{0, -0.6, 1}), 0.03, 0.014, 0.013, 5,
                           only(hand)),
            6, {0, 1, 0});
}

void addLeg(MeshBuilder& mesh, const Atlas& atlas, int side) {
    const Bone thigh = side > 0 ? ThighL : ThighR, shin = side > 0 ? ShinL : ShinR, foot = side > 0 ? FootL : FootR;
    const Vec3 start{0.072, 0.635, 0.0};
    struct P { Vec3 at; double r; };
    const P pts[] = {
        {start, 0.0},
        {lerp(start, kHip, 0.5), 0.06},
        {kHip, 0.072},
        {lerp(kHip, kKnee, 0.25), 0.068},
        {lerp(kHip, kKnee, 0.6), 0.058},
        {lerp(kHip, kKnee, 0.9), 0.05},
        {kKnee, 0.049},
        {lerp(kKnee, kAnkle, 0.2), 0.051},
        {lerp(kKnee, kAnkle, 0.5), 0.046},
        {lerp(kKnee, kAnkle, 0.8), 0.044},
        {kAnkle + Vec3{0, 0.02, 0}, 0.045},
        {kAnkle, 0.04},
        {kAnkle + Vec3{0, -0.02, 0}, 0.0},
    };
    const double dHip = length(kHip - start), dKnee = dHip + length(kKnee - kHip);
    const double dAnkle = dKnee + length(kAnkle - kKnee);
    std::vector<Ring> rings;
    double s = 0;
    Vec3 prev = start;
    for (const P& p : pts) {
        s += length(p.at - prev);
        prev = p.at;
        Ring r;
        r.centre = mirrored(p.at, side);
        r.rx = p.r * 0.95;
        r.rz = p.r;
        r.lv = s / (dAnkle + 0.02);
        r.weights = chainWeights({Pelvis, thigh, shin, foot}, {0, dHip, dKnee, dAnkle, dAnkle + 1}, s, 0.05);
        rings.push_back(r);
    }
    rings[0].weights = rings[1].weights = {{Pelvis, 0.55}, {thigh, 0.45}};
    addTube(mesh, atlas, kLegRegion, rings, 10, {0, 0, 1});

    // The shoe: a rounded sneaker from heel to toe, sole at y = 0.
    const double zs[] = {-0.075, -0.068, -0.05, -0.02, 0.03, 0.08, 0.12, 0.145, 0.155};
    const double ws[] = {0.0, 0.6, 0.88, 0.98, 1.0, 0.98, 0.85, 0.55, 0.0};
    const double hs[] = {0.0, 0.75, 0.92, 1.0, 0.95, 0.72, 0.58, 0.42, 0.0};
    std::vector<Ring> rings2;
    for (int k = 0; k < 9; ++k) {
        Ring r;
        const double h = 0.048 * hs[k];
        r.centre = mirrored(Vec3{kAnkle.x + 0.004, std::max(h, 0.012) + (k == 0 || k == 8 ? 0.022 : 0.0), zs[k]}, side);
        r.rx = 0.05 * ws[k];
        r.rz = h;
        r.lv = static_cast<double>(k) / 8;
        r.weights = only(foot);
        rings2.push_back(r);
    }
    addTube(mesh, atlas, kShoeRegion, rings2, 10, {0, 1, 0});
}

// --- animation --------------------------------------------------------------

// Rotation of a bone on one side; the right side mirrors Y and Z.
void turn(Pose& pose, Bone left, Bone right, int side, Vec3 degrees) {
    pose[side > 0 ? left : right].rotation = side > 0 ? degrees : Vec3{degrees.x, -degrees.y, -degrees.z};
}

void arm(Pose& pose, int side, Vec3 upper, Vec3 fore, Vec3 hand = {}) {
    turn(pose, UpperArmL, UpperArmR, side, upper);
    turn(pose, ForearmL, ForearmR, side, fore);
    turn(pose, HandL, HandR, side, hand);
}

void leg(Pose& pose, int side, Vec3 thigh, Vec3 shin, Vec3 foot) {
    turn(pose, ThighL, ThighR, side, thigh);
    turn(pose, ShinL, ShinR, side, shin);
    turn(pose, FootL, FootR, side, foot);
}

}  // namespace

Skeleton skeleton() {
    Skeleton s;
    s.add("root", -1, {0, 0, 0});
    s.add("pelvis", Root, {0, 0.6, 0});
    s.add("spine", Pelvis, {0, 0.68, 0});
    s.add("chest", Spine, {0, 0.8, 0});
    s.add("neck", Chest, {0, 0.915, 0});
    s.add("head", Neck, {0, 0.97, 0});
    for (int side : {1, -1}) {
        const char* n = side > 0 ? "L" : "R";
        const int clav = s.add(std::string("clavicle") + n, Chest, mirrored({0.03, 0.865, 0}, side));
        const int upper = s.add(std::string("upperarm") + n, clav, mirrored({kShoulderX, kShoulderY, 0}, side));
        const int fore = s.add(std::string("forearm") + n, upper, mirrored(kElbow, side));
        s.add(std::string("hand") + n, fore, mirrored(kWrist, side));
    }
    for (int side : {1, -1}) {
        const char* n = side > 0 ? "L" : "R";
        const int thigh = s.add(std::string("thigh") + n, Pelvis, mirrored(kHip, side));
        const int shin = s.add(std::string("shin") + n, thigh, mirrored(kKnee, side));
        s.add(std::string("foot") + n, shin, mirrored(kAnkle, side));
    }
    return s;
}

Pose stillPose(const Skeleton& s, double p) {
    Pose pose = s.restPose();
    const double breath = std::sin(kTau * p);
    const double sway = std::sin(kTau * p + 0.6);
    pose[Pelvis].rotation = {0, 4 * std::sin(kTau * p), 1.6 * sway};
    pose[Pelvis].offset = {0.006 * sway, -0.003 + 0.002 * breath, 0};
    pose[Spine].rotation = {1.0 + 1.2 * breath, 0, -1.2 * sway};
    pose[Chest].rotation = {-1.5 * breath, -3 * std::sin(kTau * p), -0.4 * sway};
    pose[Neck].rotation = {2, 0, 0};
    pose[Head].rotation = {-3 + 2.5 * std::cos(kTau * p), 14 * std::sin(kTau * p + 1.2), 2.5 * std::sin(kTau * p * 2)};
    for (int side : {1, -1}) {
        turn(pose, ClavicleL, ClavicleR, side, {0, 0, 2.5 * breath});
        arm(pose, side, {4 + 3 * std::sin(kTau * p + side), 0, 7 + 1.5 * breath}, {-14 - 4 * std::sin(kTau * p + 2), 0, 0},
            {0, side * 8.0, 0});
        // Legs undo the pelvis's roll, so the feet stay planted.
        leg(pose, side, {-3, side * -6.0, -1.6 * sway * side + 2}, {5, 0, 0}, {-2, 0, -2});
    }
    return pose;
}

Pose runPose(const Skeleton& s, double p) {
    Pose pose = s.restPose();
    const double sn = std::sin(kTau * p), cs = std::cos(kTau * p);
    // Lowest in mid-stance, highest when the legs are spread in flight.
    pose[Pelvis].offset = {0, -0.03 + 0.04 * std::fabs(sn), 0};
    pose[Pelvis].rotation = {4, -10 * sn, 0};
    pose[Spine].rotation = {10, 6 * sn, 0};
    pose[Chest].rotation = {6, 10 * sn, 2 * cs};
    pose[Neck].rotation = {-6, -6 * sn, 0};
    pose[Head].rotation = {-8 + 3 * std::fabs(sn), -4 * sn, 0};
    for (int side : {1, -1}) {
        // The right side runs half a cycle behind the left.
        const double q = side > 0 ? p : p + 0.5;
        const double ls = std::sin(kTau * q), lc = std::cos(kTau * q);
        const double thigh = -12 - 48 * ls;
        const double swing = std::max(0.0, lc);  // the leg comes forward
        const double knee = 18 + 92 * std::pow(swing, 1.3) + 12 * std::max(0.0, -ls);
        const double foot = 6 + 26 * std::max(0.0, -ls) * (1 - swing) - 14 * std::max(0.0, ls) + 10 * swing;
        leg(pose, side, {thigh, -4, -3}, {knee, 0, 0}, {foot, 0, 0});
        // Arms swing against the legs, elbows bent.
        const double armSwing = 52 * ls;
        arm(pose, side, {armSwing, 0, 12}, {-78 - 22 * std::max(0.0, -ls), 0, 0}, {0, 0, -6});
        turn(pose, ClavicleL, ClavicleR, side, {0, -4 * ls, 0});
    }
    return pose;
}

Pose dancePose(const Skeleton& s, double p) {
    Pose pose = s.restPose();
    const double beat = std::fmod(4 * p, 1.0);
    const double down = 0.5 + 0.5 * std::cos(kTau * beat);  // 1 on the beat
    const double sway = std::sin(kTau * 2 * p);              // side to side every two beats
    const double hop = std::max(0.0, std::sin(kTau * beat * 1.0 - kPi * 0.2));
    pose[Pelvis].offset = {0.03 * sway, -0.055 * down + 0.025 * hop, 0};
    // Two beats of swaying, then a twirl on the spot over the other two.
    const double twirl = 360 * smooth(0.5, 1.0, p);
    pose[Pelvis].rotation = {0, 22 * std::sin(kTau * p) * (1 - smooth(0.4, 0.55, p)) + twirl, 7 * sway};
    pose[Spine].rotation = {-4, 0, -5 * sway};
    pose[Chest].rotation = {-4 + 3 * down, -8 * std::sin(kTau * p), -4 * sway};
    pose[Neck].rotation = {0, 0, 0};
    pose[Head].rotation = {-6 + 10 * down, 0, -10 * sway};
    for (int side : {1, -1}) {
        // Both arms up in a V, leaning together with the music, hands waving.
        const double lean = 20 * sway * side;
        arm(pose, side, {-10, 0, 138 - lean}, {0, -side * 0.0, 28 * std::sin(kTau * 4 * p + side * 0.8) - 15},
            {0, 0, 15 * std::sin(kTau * 4 * p)});
        turn(pose, ClavicleL, ClavicleR, side, {0, 0, 10 + 6 * down});
        // Knees bend on the beat; the feet stay flat.
        const double bend = 22 * down + 6;
        leg(pose, side, {-bend - 3, side * -8.0, -7 * sway * side + 3}, {2 * bend, 0, 0}, {-bend + 2, 0, -3});
    }
    return pose;
}

Pose cryPose(const Skeleton& s, double p, int keyframe) {
    Pose pose = s.restPose();
    // Two sobs a loop, and a quick shudder of the shoulders on every keyframe.
    const double sob = std::pow(0.5 + 0.5 * std::sin(kTau * 2 * p), 2);
    const double shake = (keyframe % 2 == 0) ? 1.0 : -1.0;
    pose[Pelvis].offset = {0, -0.015, 0};
    pose[Pelvis].rotation = {-4, 0, 0};
    pose[Spine].rotation = {8 + 3 * sob, 0, 0};
    pose[Chest].rotation = {10 + 5 * sob, 1.5 * shake, 0};
    pose[Neck].rotation = {12, 0, 0};
    pose[Head].rotation = {14 + 6 * sob, 3 * shake * (0.4 + sob), 2 * shake};
    for (int side : {1, -1}) {
        turn(pose, ClavicleL, ClavicleR, side, {0, -6, 8 + 7 * sob + 4 * shake * side});
        leg(pose, side, {-10, side * 12.0, -2}, {16, 0, 0}, {-6, side * -8.0, 0});
    }
    // The hands cover the eyes: search each arm's angles for the pose that
    // brings the hand closest to the face, wherever the sobbing puts it.
    for (int side : {1, -1}) {
        const Bone handBone = side > 0 ? HandL : HandR;
        const Vec3 eye = s.carry(pose, Head, mirrored(kHeadCentre + Vec3{0.045, 0.0, 0.165}, side));
        const Vec3 palm = mirrored(kWrist + Vec3{0.004, -0.058, 0.004}, side);
        auto distance = [&](Vec3 upper, Vec3 fore) {
            Pose trial = pose;
            arm(trial, side, upper, fore, {-10, 0, -30});
            return length(s.carry(trial, handBone, palm) - eye);
        };
        // Coarse, then fine, over the shoulder's swing and lift and the elbow.
        double best = std::numeric_limits<double>::max();
        Vec3 bestUpper, bestFore;
        auto search = [&](Vec3 from, Vec3 to, double step) {
            for (double ux = from.x; ux <= to.x + 1e-9; ux += step)
                for (double uz = from.z; uz <= to.z + 1e-9; uz += step)
                    for (double fx = from.y; fx <= to.y + 1e-9; fx += step) {
                        const double d = distance({ux, 0, uz}, {fx, 0, 0});
                        if (d < best - 1e-12) {
                            best = d;
                            bestUpper = {ux, 0, uz};
                            bestFore = {fx, 0, 0};
                        }
                    }
        };
        search({-130, -165, -30}, {0, -60, 50}, 6);
        const Vec3 u = bestUpper, f = bestFore;
        search({u.x - 6, f.x - 6, u.z - 6}, {u.x + 6, f.x + 6, u.z + 6}, 1.5);
        arm(pose, side, bestUpper, bestFore, {-10, 0, -30});
    }
    return pose;
}

ModelAssets build() {
    ModelAssets out;
    out.meshFile = "Duke.rvm";
    out.textureFile = "Duke.png";

    Atlas atlas(512, 512, kSkin);
    atlas.paint(kHeadRegion, paintHead);
    atlas.paint(kTorsoRegion, [](double lu, double lv) { return paintTorso(lu, lv, 0.495 + lv * (1.0 - 0.495)); });
    atlas.paint(kArmRegion, paintArm);
    atlas.paint(kLegRegion, paintLeg);
    atlas.paint(kHandRegion, [](double lu, double) { return over(kSkin, kSkinShade, 0.3 * std::fabs(lu - 0.5)); });
    atlas.paint(kShoeRegion, paintShoe);
    atlas.paint(kSkinRegion, [](double, double lv) { return over(kSkin, kSkinShade, 0.3 * (1 - lv)); });
    atlas.paint(kHairRegion, [](double lu, double lv) {
        return over(kHair, kHairLight, 0.5 + 0.5 * std::sin(lu * kTau * 4 + lv * 3));
    });

    MeshBuilder mesh;
    mesh.beginSurface("Duke.png");
    addHead(mesh, atlas);
    addTorso(mesh, atlas);
    for (int side : {1, -1}) {
        addArm(mesh, atlas, side);
        addLeg(mesh, atlas, side);
    }
    out.mesh = mesh.build();
    out.texture = atlas.image();

    const Skeleton s = skeleton();
    // The lowest point of the skinned body in a pose.
    auto lowest = [&](const Pose& pose) {
        const std::vector<Mat4> m = s.skinning(pose);
        double low = std::numeric_limits<double>::max();
        for (const auto& surface : out.mesh.surfaces)
            for (const auto& v : surface.vertices) {
                Vec3 p{};
                for (std::size_t k = 0; k < v.weights.size(); ++k)
                    if (v.weights[k] != 0) p = p + m[out.mesh.influences[k]].point({v.x, v.y, v.z}) * v.weights[k];
                low = std::min(low, p.y);
            }
        return low;
    };
    // Feet on the floor: the pelvis is raised or lowered until the lowest
    // point of the body sits on y = 0; a runner may leave the floor between
    // steps, by up to `flight`, following the bounce the pose gives it.
    auto grounded = [&](Pose pose, double flight, double lowestOfCycle) {
        const double low = lowest(pose);
        const double target = std::min(flight, std::max(0.0, low - lowestOfCycle));
        pose[Pelvis].offset.y -= low - target;
        return pose;
    };
    auto cycle = [&](const std::string& file, int frames, auto poseAt, double flight) {
        rvformat::AnimData anim;
        anim.numBones = static_cast<std::uint32_t>(s.size());
        double lowestOfCycle = std::numeric_limits<double>::max();
        for (int k = 0; k + 1 < frames; ++k) lowestOfCycle = std::min(lowestOfCycle, lowest(poseAt(static_cast<double>(k) / (frames - 1), k)));
        for (int i = 0; i < frames; ++i) {
            // The last keyframe is the first one again, so the loop closes exactly.
            const int k = i % (frames - 1);
            const Pose pose = grounded(poseAt(static_cast<double>(k) / (frames - 1), k), flight, lowestOfCycle);
            std::vector<rvformat::Matrix16> bones;
            for (const Mat4& m : s.skinning(pose)) bones.push_back(m.toFloats());
            anim.frames.push_back(bones);
        }
        out.animations.emplace_back(file, anim);
    };
    cycle("Duke_Still.rva", kStillFrames, [&](double p, int) { return stillPose(s, p); }, 0.0);
    cycle("Duke_Walk.rva", kRunFrames, [&](double p, int) { return runPose(s, p); }, 0.05);
    cycle("Duke_Dance.rva", kDanceFrames, [&](double p, int) { return dancePose(s, p); }, 0.03);
    cycle("Duke_Cry.rva", kCryFrames, [&](double p, int k) { return cryPose(s, p, k); }, 0.0);
    return out;
}

}  // namespace duke
