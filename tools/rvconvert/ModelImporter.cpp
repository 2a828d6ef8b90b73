/*
 * Reads a model through assimp while deciding which files assimp may open. A glTF file is checked
 * first, and that check may hand over replacement bytes. These go into a file system object that
 * answers for the model itself and passes other names through the folder test. After the read, a
 * refused file is looked for before the scene is even considered, so it fails the whole import.
 */
#include "tools/rvconvert/ModelImporter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <assimp/DefaultIOSystem.h>
#include <assimp/MemoryIOWrapper.h>
#include <assimp/config.h>
#include <assimp/postprocess.h>

#include "tools/rvconvert/GltfCheck.h"
#include "tools/rvconvert/ModelFolder.h"

namespace rvconvert {

namespace {

// Cuts at the first line break, so "bad\nmore" gives "bad"; text that is empty or starts with a
// break gives "unknown error".
std::string firstLine(std::string text) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    return text.empty() ? "unknown error" : text;
}


// The file system as the importer sees it: the model itself (or a fixed
// copy of its bytes) and the files inside its folder, nothing else. A file
// that leads out of the folder is not opened, and the first such one is
// kept to be named.
class ContainedIOSystem : public Assimp::DefaultIOSystem {
public:
    ContainedIOSystem(const std::string& model, std::vector<std::uint8_t> bytes)
        : _model(model), _folder(model), _bytes(std::move(bytes)) {}

    bool Exists(const char* file) const override {
        if (!file) return false;
        // The model is recognised by its exact spelling, so it must be asked for with the same
        // string the constructor got.
        if (_model == file) return true;
        std::string real;
        return admit(file, real) && Assimp::DefaultIOSystem::Exists(real.c_str());
    }

    Assimp::IOStream* Open(const char* file, const char* mode) override {
        if (!file) return nullptr;
        if (_model == file) {
            // The stream does not own the bytes (false): they stay in this object, which must
            // outlive it, and a second Open starts again from the first byte.
            if (!_bytes.empty()) return new Assimp::MemoryIOStream(_bytes.data(), _bytes.size(), false);
            return Assimp::DefaultIOSystem::Open(file, mode);
        }
        if (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+')) return nullptr;  // reads only
        std::string real;
        return admit(file, real) ? Assimp::DefaultIOSystem::Open(real.c_str(), mode) : nullptr;
    }

    const std::string& refused() const { return _refused; }

private:
    // Only an outside path is recorded. A missing one is just reported as not there, which leaves
    // it to the importer whether the model can do without it.
    bool admit(const std::string& file, std::string& real) const {
        switch (_folder.locate(file, real)) {
            case ModelFolder::Place::Inside: return true;
            case ModelFolder::Place::Missing: return false;
            case ModelFolder::Place::Outside: break;
        }
        if (_refused.empty()) _refused = file;
        return false;
    }

    std::string _model;
    ModelFolder _folder;
    std::vector<std::uint8_t> _bytes;
    // Mutable because Exists is const and must be able to record a refusal too.
    mutable std::string _refused;
};

}  // namespace

unsigned ModelImporter::postProcessing(const std::string&) {
    return aiProcess_Triangulate | aiProcess_GenSmoothNormals;  // normals only where there are none
}

const aiScene* ModelImporter::read(Assimp::Importer& importer, const std::string& path, std::string& error) {
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    std::vector<std::uint8_t> fixed;
    // When fixed stays empty, the model is read from disk as it is.
    if (GltfCheck::isGltf(path) && !GltfCheck::checkFile(path, error, fixed)) return nullptr;
    auto* files = new ContainedIOSystem(path, std::move(fixed));
    importer.SetIOHandler(files);  // the importer owns it
    const aiScene* scene = importer.ReadFile(path, postProcessing(path));
    // Comes before the null check: assimp may return a scene although a file was refused, and if
    // the read failed, the refused name tells more than assimp's message.
    if (!files->refused().empty()) {
        error = "'" + files->refused() + "' is outside the model's folder; not read, nothing written";
        importer.FreeScene();
        return nullptr;
    }
    if (!scene) {
        const std::string reason = firstLine(importer.GetErrorString());
        // An allocation failure inside assimp arrives here as error text, not as an exception, so
        // it is recognised by its name.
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
