#ifndef VELMORAK_TESTS_RVCONVERT_GLTFFIXTURE_H
#define VELMORAK_TESTS_RVCONVERT_GLTFFIXTURE_H

// Small glTF 2.0 files written by hand, the way other tool chains write
// them: one triangle per bone (or one triangle without a skin), a material,
// images and, with a skin, a clip "Idle" that turns bone 1.

#include <string>
#include <vector>

struct GltfModel {
    unsigned bones = 0;                // weighted bones under an unweighted root; 0: no skin
    bool inverseBindMatrices = true;   // a skin may leave them out (then they are the identity)
    float weight = 1.0f;               // every vertex's one weight
    std::string material;              // a material's JSON object; "" for none
    std::string images;                // the "images" array's JSON; "" for none (texture 0 uses image 0)
    std::string bufferUri;             // the .gltf's buffer in a file of this URI; "": in a data URI
};

// The file as .gltf text, its buffer in a data URI, spread over lines (one
// top-level member, node, accessor or buffer view each).
std::string gltfText(const GltfModel& model);
// The bytes of the model's buffer (for a file named by bufferUri).
std::string gltfBuffer(const GltfModel& model);
// The file as .glb bytes: JSON chunk and binary chunk.
std::string glbBytes(const GltfModel& model);

// A material with a base colour factor (0..1) and, when textured, texture 0.
std::string gltfMaterial(float r, float g, float b, bool textured);

std::string base64(const std::string& bytes);

// A skinned glTF file as armature tools write it: an armature node (which
// may be moved, turned and scaled) holding the skinned mesh's node and the
// joints; each joint's inverse bind matrix is the inverse of its place in
// the rest pose, and the vertices are given where the rest pose puts them.
// Each joint carries its own triangles, every vertex weighted to it alone.
struct GltfJoint {
    std::string name;
    int parent = -1;             // index into the joints; -1: a child of the armature
    float x = 0, y = 0, z = 0;   // translation from its parent
    float scale = 1;             // uniform scale
    unsigned triangles = 1;
};

struct SkinnedGltf {
    std::vector<GltfJoint> joints;
    float armatureTranslation[3] = {0, 0, 0};
    float armatureRotation[4] = {0, 0, 0, 1};  // a quaternion, x y z w
    float armatureScale = 1;
    std::string clip = "Idle";  // keyed at 0, 0.5 and 1 s: every joint at rest, but...
    int turned = -1;            // ...this joint turned 90 degrees about z at 0.5 s
};

std::string skinnedGltf(const SkinnedGltf& model);

// A character shaped like those Mixamo gives, 60 bones: hips, spine, neck
// and head, arms, 30 finger bones, legs, four twist bones (all weighted;
// fingers and twists carry little) and four unweighted end bones. Its one
// clip, "mixamo.com", turns the named bone.
SkinnedGltf mixamoCharacter(const std::string& turned);

#endif
