// The assets the build generated, read back the way the game reads them:
// through the model library's readers (which must print nothing), SDL_image
// and SDL_ttf. Beyond "it loads", each asset is held to what the game needs
// of it: sizes and positions, budgets, weights, closed loops, a character
// that stands on the floor and faces the camera, pictures that tile.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "skeletal/Anim.h"
#include "tools/assetgen/Duke.h"
#include "skeletal/Mesh.h"

namespace fs = std::filesystem;

namespace {

const std::string kAssets = VELMORAK_ASSET_DIR;

std::string asset(const std::string& relative) { return kAssets + "/" + relative; }

// Reads a mesh with the game's reader and checks that it said nothing.
std::unique_ptr<rv::Mesh> readMesh(const std::string& relative) {
    testing::internal::CaptureStdout();
    auto mesh = std::make_unique<rv::Mesh>(asset(relative), nullptr);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "") << relative;
    return mesh;
}

std::unique_ptr<rv::Anim> readAnim(const std::string& relative) {
    testing::internal::CaptureStdout();
    auto anim = std::make_unique<rv::Anim>(asset(relative));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "") << relative;
    return anim;
}

struct Bounds {
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    void add(float x, float y, float z) {
        const float p[3] = {x, y, z};
        for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
    }
};

Bounds boundsOf(const rv::Mesh& m) {
    Bounds b;
    for (unsigned s = 0; s < m.numSurfaces; ++s)
        for (unsigned v = 0; v < m.surfaces[s].numVerts; ++v) {
            const rv::SuperVertex& p = m.surfaces[s].superVerts[v];
            b.add(p.x, p.y, p.z);
        }
    return b;
}

std::size_t triangles(const rv::Mesh& m) {
    std::size_t n = 0;
    for (unsigned s = 0; s < m.numSurfaces; ++s)
        for (unsigned f = 0; f < m.surfaces[s].numFaces; ++f) n += m.surfaces[s].faces[f].numIndices - 2;
    return n;
}

// The bind-pose vertex carried into keyframe k, by linear blend skinning
// with the matrices as the reader left them (root translation removed).
std::array<float, 3> skinned(const rv::Mesh& mesh, const rv::SuperVertex& v, const rv::Anim& anim, unsigned k) {
    std::array<float, 3> out{0, 0, 0};
    for (unsigned slot : v.nonzeros) {
        const float* m = &anim.frames[k].bones[mesh.influences[slot]].matrix[0][0];
        const float w = v.weights[slot];
        for (int c = 0; c < 3; ++c) out[c] += w * (v.x * m[c] + v.y * m[4 + c] + v.z * m[8 + c] + m[12 + c]);
    }
    return out;
}

// Element e (0..15, row after row) of bone b's matrix in a keyframe.
float el(const rv::Frame& f, unsigned b, int e) { return (&f.bones[b].matrix[0][0])[e]; }

const char* kAnimations[] = {"mesh/Duke_Still.rva", "mesh/Duke_Walk.rva", "mesh/Duke_Dance.rva", "mesh/Duke_Cry.rva"};

}  // namespace

TEST(Duke, MeshFitsTheGameAndItsBudget) {
    auto mesh = readMesh("mesh/Duke.rvm");
    ASSERT_GE(mesh->numSurfaces, 1u);
    EXPECT_LE(triangles(*mesh), 3000u);
    const Bounds b = boundsOf(*mesh);
    // About 1.2 units tall with its soles on y = 0, narrower than tall.
    EXPECT_NEAR(b.low[1], 0.0f, 0.005f);
    EXPECT_GT(b.high[1], 1.1f);
    EXPECT_LT(b.high[1], 1.35f);
    EXPECT_LT(b.high[0] - b.low[0], 0.7f);
    for (unsigned s = 0; s < mesh->numSurfaces; ++s) {
        const rv::Surface& surface = mesh->surfaces[s];
        EXPECT_TRUE(fs::exists(asset("images/" + std::string(surface.texturename)))) << surface.texturename;
        for (unsigned f = 0; f < surface.numFaces; ++f) {
            ASSERT_EQ(surface.faces[f].numIndices, 3u);
            for (unsigned c = 0; c < 3; ++c) ASSERT_LT(surface.faces[f].indices[c], surface.numVerts);
        }
    }
}

TEST(Duke, SmoothSkinningWithAtMostFourWeightsSummingToOne) {
    auto mesh = readMesh("mesh/Duke.rvm");
    ASSERT_GT(mesh->numInfluence, 0u);
    std::size_t blended = 0;
    for (unsigned s = 0; s < mesh->numSurfaces; ++s)
        for (unsigned v = 0; v < mesh->surfaces[s].numVerts; ++v) {
            const rv::SuperVertex& p = mesh->surfaces[s].superVerts[v];
            ASSERT_GE(p.nonzeros.size(), 1u);
            ASSERT_LE(p.nonzeros.size(), 4u);
            double sum = 0;
            for (unsigned k : p.nonzeros) {
                EXPECT_GT(p.weights[k], 0.0f);
                sum += p.weights[k];
            }
            ASSERT_NEAR(sum, 1.0, 1e-5) << "surface " << s << " vertex " << v;
            blended += p.nonzeros.size() > 1;
        }
    // The joints bend smoothly: a good share of the skin is shared between bones.
    EXPECT_GT(blended, 200u);
}

TEST(Duke, AnimationsShareOneSkeletonThatCoversTheMesh) {
    auto mesh = readMesh("mesh/Duke.rvm");
    for (const char* file : kAnimations) {
        auto anim = readAnim(file);
        EXPECT_EQ(anim->_numBones, static_cast<unsigned>(duke::BoneCount)) << file;
        EXPECT_LE(anim->_numBones, 49u) << file;  // the game rebinds 49 bone slots
        for (unsigned k = 0; k < mesh->numInfluence; ++k) EXPECT_LT(mesh->influences[k], anim->_numBones) << file;
    }
}

TEST(Duke, EveryLoopClosesAndRunsInPlace) {
    const std::map<std::string, unsigned> frames{{"mesh/Duke_Still.rva", duke::kStillFrames},
                                                 {"mesh/Duke_Walk.rva", duke::kRunFrames},
                                                 {"mesh/Duke_Dance.rva", duke::kDanceFrames},
                                                 {"mesh/Duke_Cry.rva", duke::kCryFrames}};
    for (const auto& [file, count] : frames) {
        auto anim = readAnim(file);
        ASSERT_EQ(anim->numFrames, count) << file;
        const rv::Frame& first = anim->frames[0];
        const rv::Frame& last = anim->frames[anim->numFrames - 1];
        for (unsigned b = 0; b < anim->_numBones; ++b)
            for (int e = 0; e < 16; ++e) ASSERT_EQ(el(last, b, e), el(first, b, e)) << file << " bone " << b;
        // The cycles stay where they are: the game moves the character.
        for (unsigned i = 0; i < anim->numFrames; ++i) {
            const Vertex& v = anim->frames[i].keyframeVelocity;
            EXPECT_EQ(v.x * v.x + v.y * v.y + v.z * v.z, 0.0f) << file << " keyframe " << i;
        }
        // Keyframes differ from each other: something moves.
        float change = 0;
        for (unsigned b = 0; b < anim->_numBones; ++b)
            for (int e = 0; e < 16; ++e)
                change = std::max(change, std::fabs(el(anim->frames[1], b, e) - el(first, b, e)) +
                                              std::fabs(el(anim->frames[count / 2], b, e) - el(first, b, e)));
        EXPECT_GT(change, 0.01f) << file;
    }
}

TEST(Duke, StandsOnTheFloorInEveryKeyframe) {
    // The lowest point of the skinned body: near the floor while standing,
    // dancing and crying; a runner may leave it, but not by much.
    auto mesh = readMesh("mesh/Duke.rvm");
    const std::map<std::string, std::pair<float, float>> allowed{{"mesh/Duke_Still.rva", {-0.02f, 0.02f}},
                                                                 {"mesh/Duke_Dance.rva", {-0.03f, 0.06f}},
                                                                 {"mesh/Duke_Cry.rva", {-0.03f, 0.03f}},
                                                                 {"mesh/Duke_Walk.rva", {-0.05f, 0.12f}}};
    for (const auto& [file, range] : allowed) {
        auto anim = readAnim(file);
        for (unsigned k = 0; k < anim->numFrames; ++k) {
            float lowest = 1e9f, highest = -1e9f;
            for (unsigned s = 0; s < mesh->numSurfaces; ++s)
                for (unsigned v = 0; v < mesh->surfaces[s].numVerts; ++v) {
                    const auto p = skinned(*mesh, mesh->surfaces[s].superVerts[v], *anim, k);
                    lowest = std::min(lowest, p[1]);
                    highest = std::max(highest, p[1]);
                }
            EXPECT_GE(lowest, range.first) << file << " keyframe " << k;
            EXPECT_LE(lowest, range.second) << file << " keyframe " << k;
            EXPECT_GT(highest, 1.0f) << file << " keyframe " << k;  // and nobody collapses
        }
    }
}

TEST(Duke, FacesPlusZAndRunsWithAlternatingFeet) {
    auto mesh = readMesh("mesh/Duke.rvm");
    auto run = readAnim("mesh/Duke_Walk.rva");
    // Toes point to +Z: the shoes reach further forward than back.
    const Bounds b = boundsOf(*mesh);
    float toe = -1e9f;
    for (unsigned s = 0; s < mesh->numSurfaces; ++s)
        for (unsigned v = 0; v < mesh->surfaces[s].numVerts; ++v)
            if (mesh->surfaces[s].superVerts[v].y < 0.05f) toe = std::max(toe, mesh->surfaces[s].superVerts[v].z);
    EXPECT_GT(toe, -b.low[2]);
    // The feet take turns in front: the left foot leads in some keyframes,
    // the right one in others, by a clear stride.
    auto footZ = [&](unsigned bone, unsigned k) {
        float sum = 0;
        int n = 0;
        for (unsigned s = 0; s < mesh->numSurfaces; ++s)
            for (unsigned v = 0; v < mesh->surfaces[s].numVerts; ++v) {
                const rv::SuperVertex& p = mesh->surfaces[s].superVerts[v];
                if (p.nonzeros.size() == 1 && mesh->influences[p.nonzeros[0]] == bone) {
                    sum += skinned(*mesh, p, *run, k)[2];
                    ++n;
                }
            }
        return sum / std::max(1, n);
    };
    float leftAhead = 0, rightAhead = 0;
    for (unsigned k = 0; k < run->numFrames; ++k) {
        const float d = footZ(duke::FootL, k) - footZ(duke::FootR, k);
        leftAhead = std::max(leftAhead, d);
        rightAhead = std::max(rightAhead, -d);
    }
    EXPECT_GT(leftAhead, 0.3f);
    EXPECT_GT(rightAhead, 0.3f);
}

TEST(SpaceShip, SaucerOfTwoUnitsWithinBudget) {
    auto mesh = readMesh("mesh/SpaceShip.rvm");
    EXPECT_LE(triangles(*mesh), 800u);
    EXPECT_EQ(mesh->numInfluence, 0u);  // a static model
    const Bounds b = boundsOf(*mesh);
    EXPECT_NEAR(b.high[0] - b.low[0], 2.0f, 0.15f);
    EXPECT_NEAR(b.high[2] - b.low[2], 2.0f, 0.15f);
    // Flat like a lens, centred on its own origin.
    EXPECT_LT(b.high[1] - b.low[1], 0.9f);
    EXPECT_NEAR(b.high[0] + b.low[0], 0.0f, 0.01f);
    for (unsigned s = 0; s < mesh->numSurfaces; ++s)
        EXPECT_TRUE(fs::exists(asset("images/" + std::string(mesh->surfaces[s].texturename))));
}

TEST(IceCreamWorld, PlatformLargerThanTheArenaWithItsTopAtZero) {
    auto mesh = readMesh("mesh/IceCreamWorld.rvm");
    EXPECT_LE(triangles(*mesh), 3000u);
    EXPECT_EQ(mesh->numInfluence, 0u);
    const Bounds b = boundsOf(*mesh);
    EXPECT_EQ(b.high[1], 0.0f);
    EXPECT_LT(b.low[1], -2.0f);  // the cone hangs below
    // The flat top reaches past the 6.5 the actors keep within, all round.
    double topRadius = 1e9;
    for (int sector = 0; sector < 8; ++sector) {
        double best = 0;
        for (unsigned s = 0; s < mesh->numSurfaces; ++s)
            for (unsigned v = 0; v < mesh->surfaces[s].numVerts; ++v) {
                const rv::SuperVertex& p = mesh->surfaces[s].superVerts[v];
                const double a = std::atan2(p.z, p.x) + M_PI;
                if (p.y == 0.0f && static_cast<int>(a / (2 * M_PI) * 8) % 8 == sector)
                    best = std::max(best, std::sqrt(static_cast<double>(p.x) * p.x + static_cast<double>(p.z) * p.z));
            }
        topRadius = std::min(topRadius, best);
    }
    EXPECT_GT(topRadius, 6.6f);
    EXPECT_LT(topRadius, 8.0f);
    for (unsigned s = 0; s < mesh->numSurfaces; ++s)
        EXPECT_TRUE(fs::exists(asset("images/" + std::string(mesh->surfaces[s].texturename))));
}

namespace {

struct Picture {
    SDL_Surface* s = nullptr;
    explicit Picture(const std::string& relative) {
        SDL_Surface* loaded = IMG_Load(asset(relative).c_str());
        EXPECT_NE(loaded, nullptr) << relative << ": " << IMG_GetError();
        if (!loaded) return;
        SDL_PixelFormat rgba{};
        rgba.BitsPerPixel = 32;
        rgba.BytesPerPixel = 4;
        rgba.Rmask = 0x000000FF, rgba.Gmask = 0x0000FF00, rgba.Bmask = 0x00FF0000, rgba.Amask = 0xFF000000;
        rgba.Rshift = 0, rgba.Gshift = 8, rgba.Bshift = 16, rgba.Ashift = 24;
        hasAlpha = loaded->format->Amask != 0;
        s = SDL_ConvertSurface(loaded, &rgba, SDL_SWSURFACE);
        SDL_FreeSurface(loaded);
    }
    ~Picture() {
        if (s) SDL_FreeSurface(s);
    }
    // Channel c (0 R .. 3 A) of pixel (x, y), 0..255, y from the top.
    int at(int x, int y, int c) const {
        return static_cast<const Uint8*>(s->pixels)[y * s->pitch + x * 4 + c];
    }
    // Mean absolute difference of channel c between two rows (or columns).
    double rowStep(int y0, int y1, int c) const {
        double sum = 0;
        for (int x = 0; x < s->w; ++x) sum += std::abs(at(x, y0, c) - at(x, y1, c));
        return sum / s->w;
    }
    double columnStep(int x0, int x1, int c) const {
        double sum = 0;
        for (int y = 0; y < s->h; ++y) sum += std::abs(at(x0, y, c) - at(x1, y, c));
        return sum / s->h;
    }
    bool hasAlpha = false;
};

}  // namespace

TEST(Pictures, SpaceTilesSeamlesslyBothWays) {
    Picture p("images/Space.png");
    ASSERT_NE(p.s, nullptr);
    EXPECT_EQ(p.s->w, 2 * p.s->h);  // each repeat covers a 20 x 10 patch
    // Across the wrap the picture changes no more than between neighbours inside it.
    for (int c = 0; c < 3; ++c) {
        const double inside = (p.rowStep(100, 101, c) + p.rowStep(50, 51, c)) / 2;
        EXPECT_LT(p.rowStep(p.s->h - 1, 0, c), inside * 2 + 2) << "channel " << c;
        const double insideX = (p.columnStep(100, 101, c) + p.columnStep(300, 301, c)) / 2;
        EXPECT_LT(p.columnStep(p.s->w - 1, 0, c), insideX * 2 + 2) << "channel " << c;
    }
}

TEST(Pictures, BeamHasAlphaThatTilesAlongT) {
    Picture p("images/Beam.tga");
    ASSERT_NE(p.s, nullptr);
    EXPECT_TRUE(p.hasAlpha);
    const double inside = p.rowStep(10, 11, 3);
    EXPECT_LT(p.rowStep(p.s->h - 1, 0, 3), inside * 2 + 2);
    // A pattern, not a flat wash: alpha varies along the beam.
    int low = 255, high = 0;
    for (int y = 0; y < p.s->h; ++y) low = std::min(low, p.at(p.s->w / 2, y, 3)), high = std::max(high, p.at(p.s->w / 2, y, 3));
    EXPECT_GT(high - low, 80);
    // Green must come through: the beam is drawn tinted green.
    EXPECT_GT(p.at(p.s->w / 2, 0, 1), 200);
}

TEST(Pictures, MenuBackgroundLeavesTheEntriesRoomOnTheRight) {
    Picture p("images/MainMenuBackground.png");
    ASSERT_NE(p.s, nullptr);
    EXPECT_EQ(p.s->w, 1024);
    EXPECT_EQ(p.s->h, 768);
    // "Play" and "Quit" stand centred on x = 683, from a little above the
    // middle line to a little below it: that box stays dark and quiet.
    auto brightness = [&](int x0, int y0, int x1, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += (p.at(x, y, 0) + p.at(x, y, 1) + p.at(x, y, 2)) / 3.0;
        return sum / ((x1 - x0) * (y1 - y0));
    };
    const double entries = brightness(580, 250, 790, 440);
    const double title = brightness(200, 60, 824, 200);
    EXPECT_LT(entries, 60.0);
    EXPECT_GT(title, entries * 2);
}

TEST(Pictures, TexturesTheMeshesNameAreThere) {
    for (const char* file : {"mesh/Duke.rvm", "mesh/SpaceShip.rvm", "mesh/IceCreamWorld.rvm"}) {
        auto mesh = readMesh(file);
        for (unsigned s = 0; s < mesh->numSurfaces; ++s) {
            const std::string name = mesh->surfaces[s].texturename;
            Picture p("images/" + name.substr(name.rfind('/') + 1));
            ASSERT_NE(p.s, nullptr) << file;
            EXPECT_GE(p.s->w, 128) << name;
        }
    }
}

TEST(Font, OpensWithSdlTtfAndShipsItsLicence) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    for (int size : {28, 56}) {
        TTF_Font* font = TTF_OpenFont(asset("data/WAR2.TTF").c_str(), size);
        ASSERT_NE(font, nullptr) << TTF_GetError();
        for (const char* text : {"GO!!", "Winner !", "Loser !", "Play", "Quit", "30"}) {
            SDL_Surface* s = TTF_RenderText_Blended(font, text, SDL_Color{0, 255, 0, 0});
            ASSERT_NE(s, nullptr) << text;
            EXPECT_GT(s->w, size / 2) << text;
            SDL_FreeSurface(s);
        }
        TTF_CloseFont(font);
    }
    TTF_Quit();
    const std::string licence = [] {
        std::ifstream in(asset("data/WAR2.LICENSE"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    EXPECT_NE(licence.find("SIL OPEN FONT LICENSE"), std::string::npos);
}

TEST(Icons, EverySizeIsASquarePictureWithTransparency) {
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const std::string n = std::to_string(size);
        const std::string path = std::string(VELMORAK_ICON_DIR) + "/hicolor/" + n + "x" + n + "/apps/velmorak.png";
        SDL_Surface* s = IMG_Load(path.c_str());
        ASSERT_NE(s, nullptr) << path;
        EXPECT_EQ(s->w, size);
        EXPECT_EQ(s->h, size);
        EXPECT_NE(s->format->Amask, 0u) << path;
        SDL_FreeSurface(s);
    }
}
