#include "tools/rvconvert/ModelImporter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include <assimp/DefaultIOSystem.h>
#include <assimp/MemoryIOWrapper.h>
#include <assimp/config.h>
#include <assimp/postprocess.h>

#include "tools/rvconvert/GltfCheck.h"

namespace rvconvert {

namespace {

std::string firstLine(std::string text) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    return text.empty() ? "unknown error" : text;
}


// The file system as the importer sees it, with one file's bytes replaced:
// a fixed copy of the model is read in its place, while the files it names
// (buffers, images) are still found beside it.
class OverlayIOSystem : public Assimp::DefaultIOSystem {
public:
    OverlayIOSystem(std::string path, std::vector<std::uint8_t> bytes) : _path(std::move(path)), _bytes(std::move(bytes)) {}

    Assimp::IOStream* Open(const char* file, const char* mode) override {
        if (file && _path == file) return new Assimp::MemoryIOStream(_bytes.data(), _bytes.size(), false);
        return Assimp::DefaultIOSystem::Open(file, mode);
    }

private:
    std::string _path;
    std::vector<std::uint8_t> _bytes;
};

}  // namespace

unsigned ModelImporter::postProcessing(const std::string&) {
    return aiProcess_Triangulate | aiProcess_GenSmoothNormals;  // normals only where there are none
}

const aiScene* ModelImporter::read(Assimp::Importer& importer, const std::string& path, std::string& error) {
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    if (GltfCheck::isGltf(path)) {
        std::vector<std::uint8_t> fixed;
        if (!GltfCheck::checkFile(path, error, fixed)) return nullptr;
        if (!fixed.empty()) importer.SetIOHandler(new OverlayIOSystem(path, std::move(fixed)));
    }
    const aiScene* scene = importer.ReadFile(path, postProcessing(path));
    if (!scene) {
        const std::string reason = firstLine(importer.GetErrorString());
        error = reason.find("bad_alloc") != std::string::npos
                    ? "cannot read the model: it asks for more memory than there is; the file is broken"
                    : "cannot read the model: " + reason;
        return nullptr;
    }
    if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) {
        error = "the model is incomplete";
        return nullptr;
    }
    return scene;
}

}  // namespace rvconvert
