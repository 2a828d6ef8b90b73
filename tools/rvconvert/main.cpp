// rvconvert: brings a character or prop made in a modelling tool into the
// game's formats.
//
// The program in three steps:
//  1. Read the command line (usage errors: exit 2).
//  2. In a child process, import the model with assimp, convert it in
//     memory and, only when all of it converted, write the mesh, the clips
//     and the images. The import runs apart because a broken file can crash
//     the importer itself or make it allocate without end; the parent stops
//     it past 120 s or 1 GiB and reports it, like a crash, on one line.
//  3. Exit 0 when everything was written, 1 otherwise.

#include <cerrno>
#include <chrono>
#include <fstream>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "tools/rvconvert/CommandLine.h"
#include "tools/rvconvert/FileNames.h"
#include "tools/rvconvert/GltfCheck.h"
#include "tools/rvconvert/ModelImporter.h"
#include "tools/rvconvert/OutputSet.h"
#include "tools/rvformat/RvFormat.h"
#include "tools/rvconvert/SceneConverter.h"
#include "tools/rvconvert/TextureExporter.h"

namespace {

const char* const kProgram = "rvconvert";
constexpr int kTimeLimitSeconds = 120;             // a character converts in well under a second
constexpr long long kMemoryLimitBytes = 1LL << 30;  // and in well under 100 MiB

// Resident memory of a process, from /proc; 0 when it cannot be read.
long long residentBytes(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * sysconf(_SC_PAGESIZE);
}

int failure(const std::string& what, const std::string& message) {
    std::cerr << kProgram << ": " << what << ": " << message << std::endl;
    return 1;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}


// Where textures go without --images: images/ beside the mesh, or, when the
// mesh is in a folder named "mesh" (as the game keeps them), images/ beside
// that folder, where the game reads them.
std::string defaultImageDir(const std::string& outDir) {
    std::string folder = outDir;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    if (folder.substr(slash == std::string::npos ? 0 : slash + 1) != "mesh") return outDir + "images";
    return (slash == std::string::npos ? std::string() : folder.substr(0, slash + 1)) + "images";
}

// The game's character is Duke.rvm with the four clips the game plays.
const char* const kCharacterClips[] = {"Still", "Walk", "Dance", "Cry"};

bool isTheGamesCharacter(const std::string& stem) { return stem == "Duke"; }

// Warnings for the game's character: clips it does not load, and clips it needs that are not written.
std::vector<std::string> characterWarnings(const rvconvert::ConvertedModel& model) {
    std::vector<std::string> warnings;
    std::string wanted, missing;
    std::size_t missingCount = 0;
    for (const char* name : kCharacterClips) {
        wanted += std::string(wanted.empty() ? "" : name == std::string("Cry") ? " and " : ", ") + "Duke_" + name + ".rva";
        bool written = false;
        for (const rvconvert::ConvertedClip& clip : model.clips) written = written || clip.target == name;
        if (!written) missing += std::string(missing.empty() ? "" : ", ") + "Duke_" + name + ".rva", ++missingCount;
    }
    for (const rvconvert::ConvertedClip& clip : model.clips) {
        bool known = false;
        for (const char* name : kCharacterClips) known = known || clip.target == name;
        if (!known)
            warnings.push_back("clip '" + clip.source + "' is written as Duke_" + clip.target +
                               ".rva, which the game does not load; it loads " + wanted);
    }
    if (missingCount > 0)
        warnings.push_back("the game's character needs all four clips, and " + missing +
                           (missingCount == 1 ? " is" : " are") +
                           " not written: the game plays its own character instead (--clip names them)");
    return warnings;
}


int convertFile(const rvconvert::ConvertOptions& given) {
    const std::string& input = given.input;
    struct stat info;
    if (stat(input.c_str(), &info) != 0) return failure(input, std::string("cannot open: ") + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return failure(input, "is a folder, not a model file");
    if (info.st_size == 0) return failure(input, "is empty");
    if (FILE* probe = std::fopen(input.c_str(), "rb")) std::fclose(probe);
    else return failure(input, std::string("cannot open: ") + std::strerror(errno));

    Assimp::Importer importer;
    std::string importError;
    const aiScene* scene = rvconvert::ModelImporter::read(importer, input, importError);
    if (!scene) return failure(input, importError);
    rvconvert::ConvertOptions options = given;
    const std::string inputStem = rvconvert::FileNames::withoutExtension(rvconvert::FileNames::baseName(input));
    options.skinIgnoresMeshNode = rvconvert::GltfCheck::isGltf(input);

    // The files whose clips join the model's, each read as the model is.
    std::vector<std::unique_ptr<Assimp::Importer>> clipImporters;
    std::vector<rvconvert::ClipFile> clipFiles;
    for (const std::string& path : options.clipsFrom) {
        if (stat(path.c_str(), &info) != 0) return failure(path, std::string("cannot open: ") + std::strerror(errno));
        if (S_ISDIR(info.st_mode)) return failure(path, "is a folder, not a model file");
        clipImporters.push_back(std::make_unique<Assimp::Importer>());
        const aiScene* clips = rvconvert::ModelImporter::read(*clipImporters.back(), path, importError);
        if (!clips) return failure(path, importError);
        clipFiles.push_back({path, clips});
    }

    if (options.list) {
        std::vector<rvconvert::ClipInfo> clips;
        std::vector<std::string> fromFile;  // beside each clip: "" for the model's own, else its file
        try {
            clips = rvconvert::SceneConverter::listClips(*scene);
            fromFile.assign(clips.size(), "");
            for (const rvconvert::ClipFile& file : clipFiles) {
                const std::vector<rvconvert::ClipInfo> more = rvconvert::SceneConverter::listClips(*file.scene);
                clips.insert(clips.end(), more.begin(), more.end());
                fromFile.resize(clips.size(), file.path);
            }
        } catch (const std::exception& e) {
            return failure(input, e.what());
        }
        // Each clip with its number, by which --clip can choose it; the exit
        // status is 1 when anything listed cannot be converted.
        std::cout << input << ": " << clips.size() << (clips.size() == 1 ? " clip" : " clips") << "\n";
        std::string refusedClips;
        for (std::size_t i = 0; i < clips.size(); ++i) {
            const rvconvert::ClipInfo& clip = clips[i];
            std::cout << "  " << i << ": '" << clip.name << "'  " << std::fixed << std::setprecision(3) << clip.seconds
                      << " s  ";
            if (clip.keyframes >= 2) {
                std::cout << clip.keyframes << " keyframes";
            } else {
                std::cout << "cannot be converted";
                refusedClips += (refusedClips.empty() ? "" : ", ") + std::to_string(i);
            }
            std::cout << "  (writes " << rvconvert::SceneConverter::defaultClipName(clip.name, i) << ")";
            if (!fromFile[i].empty()) std::cout << "  from " << fromFile[i];
            std::cout << "\n";
        }
        std::string refused;
        try {
            const rvconvert::ConvertedModel model =
                rvconvert::SceneConverter::convert(*scene, options, inputStem, false, clipFiles);
            if (model.skinned) {
                std::cout << model.boneNames.size() << (model.boneNames.size() == 1 ? " bone:" : " bones:");
                for (const std::string& bone : model.boneNames) std::cout << " " << bone;
                std::cout << "\n";
            } else {
                std::cout << "no skin: a static model\n";
            }
        } catch (const std::exception& e) {
            std::cout << "cannot be converted: " << e.what() << "\n";
            refused = "the model cannot be converted: " + std::string(e.what());
        }
        std::cout << std::flush;
        if (refused.empty() && !refusedClips.empty())
            refused = (refusedClips.find(',') == std::string::npos ? "clip " : "clips ") + refusedClips +
                      " cannot be converted: shorter than two keyframes";
        return refused.empty() ? 0 : failure(input, refused);
    }

    const std::string output =
        options.output.empty() ? inputStem + ".rvm" : options.output;
    const std::string outDir = directoryOf(output);
    std::string stem = rvconvert::FileNames::baseName(output);
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".rvm") == 0) stem.resize(stem.size() - 4);
    const std::string imageDir = options.imageDir.empty() ? defaultImageDir(outDir) : options.imageDir;

    rvconvert::ConvertedModel model;
    try {
        model = rvconvert::SceneConverter::convert(*scene, options, stem, true, clipFiles);
    } catch (const std::bad_alloc&) {
        return failure(input, "the model is too large to convert in memory");
    } catch (const std::exception& e) {
        return failure(input, e.what());
    }
    if (isTheGamesCharacter(stem) && !model.skinned)
        return failure(input, output + " is the game's character, which the game animates, but the model has " +
                                  (options.staticModel ? "its skin dropped (--static)" : "no skin") +
                                  "; nothing written");
    if (isTheGamesCharacter(stem))
        for (const std::string& warning : characterWarnings(model)) model.warnings.push_back(warning);
    std::vector<std::string> imageWarnings;
    const std::vector<rvconvert::ImageFile> images =
        rvconvert::TextureExporter::prepare(*scene, model, input, stem, imageWarnings);
    for (const std::vector<std::string>* list : {&model.warnings, &imageWarnings})
        for (const std::string& warning : *list) std::cerr << kProgram << ": warning: " << input << ": " << warning << "\n";

    // Everything is written at once, or nothing (OutputSet).
    rvconvert::OutputSet files;
    files.add(output, rvformat::encodeMesh(model.mesh));
    for (const rvconvert::ConvertedClip& clip : model.clips)
        files.add(outDir + stem + "_" + clip.target + ".rva", rvformat::encodeAnim(clip.anim));
    for (const rvconvert::ImageFile& image : images) files.add(imageDir + "/" + image.name, image.bytes);
    std::string error;
    if (!files.commit(input, options.force, error)) {
        std::cerr << kProgram << ": " << error << std::endl;  // error names the files concerned
        return 1;
    }

    std::size_t vertices = 0;
    for (const auto& s : model.mesh.surfaces) vertices += s.vertices.size();
    std::cout << "wrote " << output << ": " << model.mesh.surfaces.size() << " surface(s), " << vertices
              << " vertices, ";
    if (model.skinned) std::cout << model.boneNames.size() << " bone(s)\n";
    else std::cout << "static\n";
    for (const rvconvert::ConvertedClip& clip : model.clips)
        std::cout << "wrote " << outDir + stem + "_" + clip.target + ".rva" << ": clip '" << clip.source << "', "
                  << clip.anim.frames.size() << " keyframes\n";
    for (const rvconvert::ImageFile& image : images) std::cout << "wrote " << imageDir + "/" + image.name << "\n";
    std::cout << std::flush;
    return 0;
}

// Runs the conversion in a child process and watches it: a broken file can
// crash the importer, or send it allocating without end. The child's
// standard error comes through a pipe, of which only this program's own
// lines are passed on (the importer prints internal diagnostics of its own).
int runIsolated(const rvconvert::ConvertOptions& options) {
    std::cout.flush();
    std::cerr.flush();
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return convertFile(options);  // no pipe to be had: convert in this process
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return convertFile(options);
    }
    if (child == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[1]);
        const int status = convertFile(options);
        std::cout.flush();
        std::cerr.flush();
        _exit(status);
    }
    close(pipeEnds[1]);

    const auto start = std::chrono::steady_clock::now();
    std::string pending, stopped;
    bool reported = false;  // the child said why it failed
    char chunk[4096];
    for (;;) {
        pollfd watch{pipeEnds[0], POLLIN, 0};
        const int ready = poll(&watch, 1, 100);
        if (ready > 0) {
            const ssize_t got = read(pipeEnds[0], chunk, sizeof chunk);
            if (got == 0) break;  // the child is done
            if (got > 0) pending.append(chunk, static_cast<std::size_t>(got));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                const std::string line = pending.substr(0, end);
                if (line.rfind(std::string(kProgram) + ": ", 0) != 0) continue;
                std::cerr << line << "\n";
                reported = reported || line.rfind(std::string(kProgram) + ": warning: ", 0) != 0;
            }
            std::cerr.flush();
        } else if (ready < 0 && errno != EINTR) {
            break;
        }
        if (!stopped.empty()) continue;  // killed; reading on until the pipe closes
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > kTimeLimitSeconds) {
            stopped = "the model importer did not finish within " + std::to_string(kTimeLimitSeconds) +
                      " s; the file is broken or far too large";
        } else if (residentBytes(child) > kMemoryLimitBytes) {
            stopped = "the model importer needed more than " + std::to_string(kMemoryLimitBytes >> 30) +
                      " GiB of memory; the file is broken or far too large";
        }
        if (!stopped.empty()) kill(child, SIGKILL);
    }
    close(pipeEnds[0]);

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return failure(options.input, std::string("lost the converter: ") + std::strerror(errno));
    }
    if (!stopped.empty()) return failure(options.input, stopped);
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 0 || reported)) return WEXITSTATUS(status) == 0 ? 0 : 1;
    if (WIFEXITED(status))  // a runtime that caught a crash and exited (a sanitizer, say)
        return failure(options.input, "the model importer failed on this file (exit status " +
                                          std::to_string(WEXITSTATUS(status)) + "); the file is broken or not supported");
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return failure(options.input, std::string("the model importer crashed on this file (") +
                                      (signal ? strsignal(signal) : "stopped") + "); the file is broken or not supported");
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
            std::cerr << rvconvert::CommandLine::usageErrorText(error);
            return 2;
        case rvconvert::CommandLine::Action::Convert:
            break;
    }

    return runIsolated(options);
}
