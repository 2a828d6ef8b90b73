// Writes the seed corpora: a few valid meshes into DIR/mesh and a few valid
// animations into DIR/anim (fuzz_seeds DIR).

#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/FuzzFiles.h"

namespace {

void save(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    putFile(path.string(), bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path mesh = fs::path(argv[1]) / "mesh", anim = fs::path(argv[1]) / "anim";
    fs::create_directories(mesh);
    fs::create_directories(anim);

    rvformat::MeshData skin = fixedSkin();
    save(mesh / "skin.rvm", rvformat::encodeMesh(skin));
    rvformat::MeshData bare = skin;
    bare.influences.clear();
    save(mesh / "no-influences.rvm", rvformat::encodeMesh(bare));
    rvformat::MeshData one;
    one.influences = {3};
    one.surfaces.resize(1);
    one.surfaces[0].texture = "a";
    one.surfaces[0].vertices.resize(3);
    for (auto& v : one.surfaces[0].vertices) v.weights = {1.0f};
    one.surfaces[0].faces = {rvformat::MeshFace{{0, 1, 2}}};
    save(mesh / "triangle.rvm", rvformat::encodeMesh(one));
    save(mesh / "empty.rvm", rvformat::encodeMesh(rvformat::MeshData{}));

    save(anim / "skeleton.rva", rvformat::encodeAnim(fixedSkeleton()));
    rvformat::AnimData single = fixedSkeleton();
    single.frames.resize(1);
    save(anim / "single.rva", rvformat::encodeAnim(single));
    rvformat::AnimData wide;
    wide.numBones = 30;
    wide.frames.assign(5, std::vector<rvformat::Matrix16>(30, rvformat::identity()));
    save(anim / "wide.rva", rvformat::encodeAnim(wide));
    save(anim / "none.rva", rvformat::encodeAnim(rvformat::AnimData{}));
    return 0;
}
