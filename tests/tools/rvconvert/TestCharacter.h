#ifndef VELMORAK_TESTS_RVCONVERT_TESTCHARACTER_H
#define VELMORAK_TESTS_RVCONVERT_TESTCHARACTER_H

// Characters for the converter's tests, in the game's own terms (a mesh and
// clips of bind-pose-to-pose matrices, row-vector convention), with the
// skeleton that a modelling tool would hold: parents and bind-pose globals.
// SceneFromCharacter turns one into an assimp scene, as a modelling tool
// would export it.

#include <memory>
#include <string>
#include <vector>

#include <assimp/scene.h>

#include "tools/rvformat/RvFormat.h"

struct TestClip {
    std::string name;
    rvformat::AnimData anim;  // matrices as the game stores them
};

struct TestCharacter {
    rvformat::MeshData mesh;
    std::vector<TestClip> clips;
    std::vector<std::string> boneNames;
    std::vector<int> parents;                // parents[b] < b, -1 for bone 0
    std::vector<aiMatrix4x4> bindGlobals;    // column-vector bind pose of each bone
};

// A small skinned tube of three bones (an unweighted root that bobs and
// travels, a hip, a knee) with two textured surfaces, two weights per vertex
// and two closed clips: "Walk" (16 keyframes) and "Wave" (9 keyframes).
TestCharacter makeTubeCharacter();

// A character whose bone b is a child of bone 0, bound at the identity, as
// is all that a game file says about its skeleton.
TestCharacter characterFromGameFiles(rvformat::MeshData mesh, std::vector<TestClip> clips, unsigned numBones);

// The character as a scene: a root node holding a mesh node (one mesh per
// surface, material per surface with its texture) and the bone tree; one
// animation per clip, keyed at every keyframe (15 ticks per second).
std::unique_ptr<aiScene> sceneFromCharacter(const TestCharacter& character);

// The game's matrix (row vector) as assimp's (column vector) and back.
aiMatrix4x4 toColumn(const rvformat::Matrix16& m);
rvformat::Matrix16 toRow(const aiMatrix4x4& m);

#endif
