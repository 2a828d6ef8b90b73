/*
 * Supplies a hand-driven millisecond clock, a key array and small generated assets, so that game
 * code runs predictably. The clock and key functions work on file-wide variables, which
 * installClock and installKeys connect to the game's own Clock and Input. enterAssetFolder
 * prepares a scratch working folder and calls writeAssets, which encodes tiny meshes and
 * animations with known bone scales.
 */
#include "tests/game/GameTestSupport.h"

#include <cstring>
#include <vector>

#include "app/Clock.h"
#include "app/Input.h"
#include "tools/rvformat/RvFormat.h"
#include "tests/support/ScratchDir.h"

namespace gametest {

namespace {

std::uint32_t g_ms = 0;
std::uint32_t g_step = 0;
void (*g_hook)() = nullptr;
Uint8 g_keys[SDLK_LAST];

std::uint32_t ticks() {
    // The caller gets the time before the step: at 100 with a step of 5 it reads 100 and the next
    // read gives 105.
    const std::uint32_t now = g_ms;
    g_ms += g_step;
    if (g_hook) g_hook();
    return now;
}

// A triangle facing +Z whose corners all follow `bone`.
rvformat::MeshData triangle(bool skinned) {
    rvformat::MeshData mesh;
    // Influence 0 names bone 0, and the single weight of 1 below ties each corner wholly to it.
    if (skinned) mesh.influences = {0};
    rvformat::MeshSurface surface;
    surface.texture = "textures/none.png";
    const float corners[3][2] = {{-0.5f, 0}, {0.5f, 0}, {0, 1}};
    for (const auto& c : corners) {
        rvformat::MeshVertex v;
        v.x = c[0];
        v.y = c[1];
        v.c = 1;
        if (skinned) v.weights = {1.0f};
        surface.vertices.push_back(v);
    }
    surface.faces.push_back(rvformat::MeshFace{{0, 1, 2}});
    mesh.surfaces.push_back(surface);
    return mesh;
}

// Two bones, `frames` keyframes; bone 0 scaled by marks[k] in keyframe k.
rvformat::AnimData marked(std::vector<float> marks) {
    rvformat::AnimData anim;
    anim.numBones = 2;
    for (float mark : marks) {
        rvformat::Matrix16 bone0 = rvformat::identity();
        bone0[0] = mark;
        anim.frames.push_back({bone0, rvformat::identity()});
    }
    return anim;
}

}  // namespace

// The time is not reset here, so it runs on from one test to the next.
void installClock() { Clock::setTickSource(ticks); }
void setTime(std::uint32_t ms) { g_ms = ms; }
void advance(std::uint32_t ms) { g_ms += ms; }
std::uint32_t time() { return g_ms; }
void setStep(std::uint32_t ms) { g_step = ms; }
void setClockHook(void (*hook)()) { g_hook = hook; }

void installKeys() {
    releaseAllKeys();
    Input::setKeyState(g_keys);
}
// The key indexes the array directly, so it must lie from 0 to SDLK_LAST - 1.
void setKey(int key, bool down) { g_keys[key] = down ? 1 : 0; }
void releaseAllKeys() { std::memset(g_keys, 0, sizeof g_keys); }

bool writeAssets(std::string* why) {
    struct File {
        std::string path;
        std::vector<std::uint8_t> bytes;
    };
    // Equal marks in both keyframes hold the scale steady wherever playback stands; Ramp's differ
    // so that blending shows.
    const std::vector<File> files = {
        {"mesh/IceCreamWorld.rvm", rvformat::encodeMesh(triangle(false))},
        {"mesh/SpaceShip.rvm", rvformat::encodeMesh(triangle(false))},
        {"mesh/Duke.rvm", rvformat::encodeMesh(triangle(true))},
        {"mesh/Probe.rvm", rvformat::encodeMesh(triangle(true))},
        {"mesh/Duke_Still.rva", rvformat::encodeAnim(marked({kStillMark, kStillMark}))},
        {"mesh/Duke_Walk.rva", rvformat::encodeAnim(marked({kWalkMark, kWalkMark}))},
        {"mesh/Duke_Dance.rva", rvformat::encodeAnim(marked({kDanceMark, kDanceMark}))},
        {"mesh/Duke_Cry.rva", rvformat::encodeAnim(marked({kCryMark, kCryMark}))},
        {"mesh/Mark2.rva", rvformat::encodeAnim(marked({2, 2}))},
        {"mesh/Mark3.rva", rvformat::encodeAnim(marked({3, 3}))},
        {"mesh/Ramp.rva", rvformat::encodeAnim(marked({1, 2}))},
    };
    for (const File& f : files) {
        if (!rvformat::writeFile(f.path, f.bytes)) {
            if (why) *why = "cannot write " + f.path;
            return false;
        }
    }
    return true;
}

bool enterAssetFolder(std::string* why) {
    static ScratchDir folder;  // the working folder until the process ends
    static bool ready = false;
    if (ready) return true;
    // Comes first because the paths that follow are relative to the working folder.
    folder.enter();
    folder.makeDirs("mesh");
    folder.makeDirs("images");
    if (!folder.installFont()) {
        if (why) *why = "no font to install as data/WAR2.TTF";
        return false;
    }
    // A failure leaves ready false, so the next call tries again.
    ready = writeAssets(why);
    return ready;
}

int count(const std::string& text, const std::string& needle) {
    int n = 0;
    // The search resumes after the whole match, so "aa" counts once in "aaa"; needle must not be
    // empty.
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

}  // namespace gametest
