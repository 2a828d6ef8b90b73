#ifndef VELMORAK_TESTS_RVCONVERT_GLTFFIXTURE_H
#define VELMORAK_TESTS_RVCONVERT_GLTFFIXTURE_H

// Small glTF 2.0 files written by hand, the way other tool chains write
// them: one triangle per bone (or one triangle without a skin), a material,
// images and, with a skin, a clip "Idle" that turns bone 1.

#include <string>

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

#endif
