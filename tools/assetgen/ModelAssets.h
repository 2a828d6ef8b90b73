#ifndef VELMORAK_ASSETGEN_MODELASSETS_H
#define VELMORAK_ASSETGEN_MODELASSETS_H

// What the generator makes for one model: its mesh, the picture its
// surfaces name, and its animations (file name -> keyframes).

#include <string>
#include <utility>
#include <vector>

#include "tools/assetgen/Image.h"
#include "tools/rvformat/RvFormat.h"

struct ModelAssets {
    std::string meshFile;     // under mesh/
    rvformat::MeshData mesh;
    std::string textureFile;  // under images/, the name the surfaces carry
    Image texture{1, 1};
    std::vector<std::pair<std::string, rvformat::AnimData>> animations;  // under mesh/
};

#endif
