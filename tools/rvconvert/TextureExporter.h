#ifndef VELMORAK_TOOLS_RVCONVERT_TEXTUREEXPORTER_H
#define VELMORAK_TOOLS_RVCONVERT_TEXTUREEXPORTER_H

// Gathers the images that a converted mesh names, in memory, under the base
// names stored in the mesh. Image files are looked up inside the model's own
// folder only (ImageFinder); images embedded in the model are taken as they
// are (raw texels as a 32-bit TGA). Every image must decode (ImageCodec).
//
// A surface without an image, or whose image is not found or does not
// decode, is given a small PNG of its material's colour instead, so that
// the game draws it in that colour; each image that could not be had is
// named once in the warnings.

#include <cstdint>
#include <string>
#include <vector>

#include <assimp/scene.h>

#include "tools/rvconvert/SceneConverter.h"

namespace rvconvert {

// One image to write into the image folder.
struct ImageFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

class TextureExporter {
public:
    // modelPath: the model file, whose folder holds its images; stem: the
    // output's name, which the colour images' names begin with. Sets the
    // texture of every surface of model.mesh that falls back to its colour.
    static std::vector<ImageFile> prepare(const aiScene& scene, ConvertedModel& model, const std::string& modelPath,
                                          const std::string& stem, std::vector<std::string>& warnings);

    // The name of the colour image for (r, g, b): "<stem>_colour_rrggbb.png".
    static std::string colourImageName(const std::string& stem, const Colour& colour);

    // The TGA bytes of raw BGRA texels, width x height, top row first.
    static std::vector<std::uint8_t> encodeTga(const aiTexel* texels, unsigned width, unsigned height);
};

}  // namespace rvconvert

#endif
