#ifndef VELMORAK_TOOLS_RVCONVERT_MODELIMPORTER_H
#define VELMORAK_TOOLS_RVCONVERT_MODELIMPORTER_H

// Reads a model file through assimp, with only the post-processing that the
// conversion needs: polygons split into triangles and normals made where the
// file has none. (Identical vertices are joined by the conversion itself:
// assimp's step for it takes minutes on a large skinned mesh.) A glTF file
// is first looked at by GltfCheck, which names what is broken in it and
// supplies the identity matrices that a skin may leave out.

#include <string>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

namespace rvconvert {

class ModelImporter {
public:
    // The scene, owned by importer; nullptr with one line in error.
    static const aiScene* read(Assimp::Importer& importer, const std::string& path, std::string& error);

    // The post-processing steps (aiProcess_*) used for a file.
    static unsigned postProcessing(const std::string& path);
};

}  // namespace rvconvert

#endif
