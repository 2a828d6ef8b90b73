#ifndef VELMORAK_TESTS_GAMETESTSUPPORT_H
#define VELMORAK_TESTS_GAMETESTSUPPORT_H

// What the game's tests share: a driven clock, a key array, and a working
// folder with small assets of the names the game loads, made with the format
// writers. (CoutCapture comes with it: most of them read standard output.)

#include <cstdint>
#include <string>

#include <SDL.h>

#include "tests/support/CoutCapture.h"

namespace gametest {

// The game clock, in milliseconds. install() makes Clock read it; each read
// then adds step() milliseconds (0 by default: the clock stands still).
void installClock();
void setTime(std::uint32_t ms);
void advance(std::uint32_t ms);
std::uint32_t time();
void setStep(std::uint32_t ms);
// Called on every clock read after the step, for tests that act at moments.
void setClockHook(void (*hook)());

// The key array the actors read (all up by default).
void installKeys();
void setKey(int key, bool down);
void releaseAllKeys();

// The bone-0 scale (matrix[0][0]) that each of the player's animations
// holds in every keyframe, so a test can tell which animation drives it.
const float kStillMark = 2.0f;
const float kWalkMark = 3.0f;
const float kDanceMark = 4.0f;
const float kCryMark = 5.0f;

// Makes mesh/, images/, data/ in the working directory with: the arena,
// player, ship meshes and the player's four animations (two bones each);
// "mesh/Probe.rvm" (skinned on bone 0), "mesh/Mark2.rva" and "mesh/Mark3.rva"
// (bone 0 scaled 2 and 3 throughout) and "mesh/Ramp.rva" (bone 0 scaled 1
// in keyframe 0, 2 in keyframe 1); the font as data/WAR2.TTF. Images are
// left out: textures fall back to 0.
bool writeAssets(std::string* why);

// Opens a scratch working folder with the assets for the whole process.
bool enterAssetFolder(std::string* why);

// Number of times needle occurs in text.
int count(const std::string& text, const std::string& needle);

}  // namespace gametest

#endif
