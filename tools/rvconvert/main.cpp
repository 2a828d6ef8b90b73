// rvconvert: brings a character or prop made in a modelling tool into the
// game's formats.
//
// The program in three steps:
//  1. Read the command line (usage errors: exit 2).
//  2. In a child process, import the model with assimp, convert it in
//     memory and, only when all of it converted, write the mesh, the clips
//     and the images. The import runs apart because a broken file can crash
//     the importer itself; the parent then reports it on one line.
//  3. Exit 0 when everything was written, 1 otherwise.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "CommandLine.h"
#include "RvFormat.h"
#include "SceneConverter.h"
#include "TextureExporter.h"

namespace {

const char* const kProgram = "rvconvert";

int failure(const std::string& what, const std::string& message) {
    std::cerr << kProgram << ": " << what << ": " << message << std::endl;
    return 1;
}

std::string firstLine(std::string text) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    return text.empty() ? "unknown error" : text;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string withoutDirectory(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

int convertFile(const rvconvert::ConvertOptions& options) {
    const std::string& input = options.input;
    struct stat info;
    if (stat(input.c_str(), &info) != 0) return failure(input, std::string("cannot open: ") + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return failure(input, "is a folder, not a model file");
    if (info.st_size == 0) return failure(input, "is empty");
    if (FILE* probe = std::fopen(input.c_str(), "rb")) std::fclose(probe);
    else return failure(input, std::string("cannot open: ") + std::strerror(errno));

    Assimp::Importer importer;
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    const aiScene* scene = importer.ReadFile(
        input, aiProcess_ValidateDataStructure | aiProcess_Triangulate | aiProcess_SortByPType |
                   aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals);
    if (!scene) return failure(input, "cannot read the model: " + firstLine(importer.GetErrorString()));
    if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) return failure(input, "the model is incomplete");

    if (options.list) {
        std::vector<rvconvert::ClipInfo> clips;
        try {
            clips = rvconvert::SceneConverter::listClips(*scene);
        } catch (const std::exception& e) {
            return failure(input, e.what());
        }
        std::cout << input << ": " << clips.size() << (clips.size() == 1 ? " clip" : " clips") << "\n";
        for (const rvconvert::ClipInfo& clip : clips) {
            std::cout << "  '" << clip.name << "'  " << std::fixed << std::setprecision(3) << clip.seconds << " s  ";
            if (clip.keyframes >= 2) std::cout << clip.keyframes << " keyframes";
            else std::cout << "cannot be converted";
            std::cout << "  (writes " << rvconvert::SceneConverter::defaultClipName(clip.name, &clip - clips.data())
                      << ")\n";
        }
        try {
            const rvconvert::ConvertedModel model =
                rvconvert::SceneConverter::convert(*scene, options, withoutExtension(withoutDirectory(input)), false);
            if (model.skinned) {
                std::cout << model.boneNames.size() << (model.boneNames.size() == 1 ? " bone:" : " bones:");
                for (const std::string& bone : model.boneNames) std::cout << " " << bone;
                std::cout << "\n";
            } else {
                std::cout << "no skin: a static model\n";
            }
        } catch (const std::exception& e) {
            std::cout << "cannot be converted: " << e.what() << "\n";
        }
        std::cout << std::flush;
        return 0;
    }

    const std::string output =
        options.output.empty() ? withoutExtension(withoutDirectory(input)) + ".rvm" : options.output;
    const std::string outDir = directoryOf(output);
    std::string stem = withoutDirectory(output);
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".rvm") == 0) stem.resize(stem.size() - 4);
    const std::string imageDir = options.imageDir.empty() ? outDir + "images" : options.imageDir;

    rvconvert::ConvertedModel model;
    try {
        model = rvconvert::SceneConverter::convert(*scene, options, stem);
    } catch (const std::bad_alloc&) {
        return failure(input, "the model is too large to convert in memory");
    } catch (const std::exception& e) {
        return failure(input, e.what());
    }
    for (const std::string& warning : model.warnings)
        std::cerr << kProgram << ": warning: " << input << ": " << warning << "\n";

    if (!outDir.empty() && !rvconvert::TextureExporter::makeFolder(outDir))
        return failure(output, std::string("cannot make the folder: ") + std::strerror(errno));
    if (!rvformat::writeFile(output, rvformat::encodeMesh(model.mesh)))
        return failure(output, std::string("cannot write the mesh: ") + std::strerror(errno));
    std::size_t vertices = 0;
    for (const auto& s : model.mesh.surfaces) vertices += s.vertices.size();
    std::cout << "wrote " << output << ": " << model.mesh.surfaces.size() << " surface(s), " << vertices
              << " vertices, ";
    if (model.skinned) std::cout << model.boneNames.size() << " bone(s)\n";
    else std::cout << "static\n";

    for (const rvconvert::ConvertedClip& clip : model.clips) {
        const std::string path = outDir + stem + "_" + clip.target + ".rva";
        if (!rvformat::writeFile(path, rvformat::encodeAnim(clip.anim)))
            return failure(path, std::string("cannot write the clip: ") + std::strerror(errno));
        std::cout << "wrote " << path << ": clip '" << clip.source << "', " << clip.anim.frames.size()
                  << " keyframes\n";
    }
    std::vector<std::string> imageWarnings, images;
    std::string error;
    if (!rvconvert::TextureExporter::write(*scene, model.textures, input, imageDir, imageWarnings, images, error))
        return failure(input, error);
    for (const std::string& warning : imageWarnings)
        std::cerr << kProgram << ": warning: " << input << ": " << warning << "\n";
    for (const std::string& image : images) std::cout << "wrote " << image << "\n";
    std::cout << std::flush;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    rvconvert::ConvertOptions options;
    std::string error;
    switch (rvconvert::CommandLine::parse(args, options, error)) {
        case rvconvert::CommandLine::Action::Help:
            std::cout << rvconvert::CommandLine::helpText();
            return 0;
        case rvconvert::CommandLine::Action::Version:
            std::cout << rvconvert::CommandLine::versionText();
            return 0;
        case rvconvert::CommandLine::Action::UsageError:
            std::cerr << kProgram << ": " << error << "\n"
                      << "Try '" << kProgram << " --help' for more information.\n";
            return 2;
        case rvconvert::CommandLine::Action::Convert:
            break;
    }

    std::cout.flush();
    std::cerr.flush();
    const pid_t child = fork();
    if (child < 0) return convertFile(options);  // no second process to be had: convert in this one
    if (child == 0) {
        const int status = convertFile(options);
        std::cout.flush();
        std::cerr.flush();
        _exit(status);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return failure(options.input, std::string("lost the converter: ") + std::strerror(errno));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? 0 : 1;
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return failure(options.input, std::string("the model importer crashed on this file (") +
                                      (signal ? strsignal(signal) : "stopped") + "); the file is broken or not supported");
}
