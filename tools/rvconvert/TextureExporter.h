#ifndef VELMORAK_TOOLS_RVCONVERT_TEXTUREEXPORTER_H
#define VELMORAK_TOOLS_RVCONVERT_TEXTUREEXPORTER_H

// Puts the images that a converted mesh names into the image folder, under
// the base names stored in the mesh. Image files beside the model are copied
// as they are; images embedded in the model are written out (compressed
// ones as their bytes, raw texels as a 32-bit TGA). A missing image is a
// warning, not a failure: the surface is then drawn untextured.

#include <string>
#include <vector>

#include <assimp/scene.h>

#include "SceneConverter.h"

namespace rvconvert {

class TextureExporter {
public:
    // modelPath: the model file, for resolving relative image paths.
    // Returns false with error set when an image cannot be written; appends
    // one line per image it could not find to warnings and the path of each
    // image it wrote to written.
    static bool write(const aiScene& scene, const std::vector<TextureSource>& textures,
                      const std::string& modelPath, const std::string& imageDir,
                      std::vector<std::string>& warnings, std::vector<std::string>& written, std::string& error);

    // Makes a folder and the folders above it; true when it is there.
    static bool makeFolder(const std::string& dir);

    // The TGA bytes of raw BGRA texels, width x height, top row first.
    static std::vector<unsigned char> encodeTga(const aiTexel* texels, unsigned width, unsigned height);
};

}  // namespace rvconvert

#endif
