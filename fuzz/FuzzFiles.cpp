/*
 * Names a scratch file, writes raw bytes to disk and builds a small skeleton and skin from fixed
 * arithmetic, so each call returns the same model data.
 */
#include "fuzz/FuzzFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

std::string scratchFile(const std::string& suffix) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // With ec, a missing /dev/shm yields false instead of an exception, and the system's temporary
    // directory is used.
    const fs::path dir = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    return (dir / ("velmorak-fuzz-" + std::to_string(getpid()) + suffix)).string();
}

void putFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // Empty input skips fwrite; fclose is checked because buffered bytes may fail only when
    // flushed.
    if (!file || (size != 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

rvformat::AnimData fixedSkeleton() {
    rvformat::AnimData anim;
    anim.numBones = 4;
    for (int i = 0; i < 3; ++i) {
        std::vector<rvformat::Matrix16> frame(4, rvformat::identity());
        for (int b = 0; b < 4; ++b) {
            // Elements 12 and 13 are the translation: bone 3 in frame 2 gets x 5, y 6 and an x
            // scale of 1.2.
            frame[b][12] = static_cast<float>(i + b);
            frame[b][13] = static_cast<float>(i * b);
            frame[b][0] = 1.0f + 0.1f * static_cast<float>(i);
        }
        anim.frames.push_back(frame);
    }
    return anim;
}

rvformat::MeshData fixedSkin() {
    rvformat::MeshData mesh;
    mesh.influences = {0, 1, 2, 5};
    for (int s = 0; s < 2; ++s) {
        rvformat::MeshSurface surface;
        surface.texture = s == 0 ? "skin.png" : "dir/metal.tga";
        for (int v = 0; v < 5; ++v) {
            rvformat::MeshVertex vertex;
            vertex.x = static_cast<float>(v);
            vertex.y = static_cast<float>(s);
            vertex.b = 1.0f;
            // The weights do not sum to 1: vertex 0 totals 0.75, vertex 4 totals 1.75.
            vertex.weights = {v % 2 ? 0.5f : 0.0f, 0.5f, v == 4 ? 1.0f : 0.0f, 0.25f};
            surface.vertices.push_back(vertex);
        }
        surface.faces = {rvformat::MeshFace{{0, 1, 2}}, rvformat::MeshFace{{2, 3, 4, 0}}};
        mesh.surfaces.push_back(surface);
    }
    return mesh;
}
