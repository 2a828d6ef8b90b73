// Writes the seed corpora: a few valid meshes into DIR/mesh, a few valid
// animations into DIR/anim, glTF files into DIR/gltf and images (their
// first byte choosing the name, as fuzz_image reads them) into DIR/image
// (fuzz_seeds DIR).

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzFiles.h"
#include "tools/png/PngFile.h"
#include "tools/rvconvert/ImageCodec.h"

namespace {

void save(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    putFile(path.string(), bytes.data(), bytes.size());
}

// Writes by length, not up to a terminator, so the zero bytes inside a GLB string reach the file.
void save(const std::filesystem::path& path, const std::string& text) {
    putFile(path.string(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// An image seed: the byte that picks the name fuzz_image checks it under, then the file.
void saveImage(const std::filesystem::path& path, std::uint8_t name, std::vector<std::uint8_t> bytes) {
    // Works on its own copy, so the caller's image bytes do not gain the extra byte.
    bytes.insert(bytes.begin(), name);
    save(path, bytes);
}

// A GLB file around a JSON text, with an empty binary chunk.
std::string glb(std::string json) {
    while (json.size() % 4) json += ' ';
    // Lowest byte first, as GLB requires on any host: 40 becomes the bytes 40, 0, 0, 0.
    auto u32 = [](std::size_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
        return s;
    };
    // The total counts the 12-byte file header and an 8-byte header for each of the two chunks. A
    // 10-byte JSON text is padded to 12, giving 12 + 8 + 12 + 8 = 40. The explicit length 4 keeps
    // the zero byte that ends the BIN tag; a plain literal would lose it.
    return "glTF" + u32(2) + u32(12 + 8 + json.size() + 8) + u32(json.size()) + "JSON" + json + u32(0) +
           std::string("BIN\0", 4);
}

}  // namespace

// Can be run again on the same DIR: existing directories are accepted and files of the same name
// are overwritten. A file that cannot be written aborts the run inside putFile().
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path mesh = fs::path(argv[1]) / "mesh", anim = fs::path(argv[1]) / "anim";
    fs::create_directories(mesh);
    fs::create_directories(anim);
    const fs::path gltf = fs::path(argv[1]) / "gltf", image = fs::path(argv[1]) / "image";
    fs::create_directories(gltf);
    fs::create_directories(image);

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
    // resize() made the vertices without these weights, so each gets one here, matching the single
    // influence slot.
    for (auto& v : one.surfaces[0].vertices) v.weights = {1.0f};
    one.surfaces[0].faces = {rvformat::MeshFace{{0, 1, 2}}};
    save(mesh / "triangle.rvm", rvformat::encodeMesh(one));
    save(mesh / "empty.rvm", rvformat::encodeMesh(rvformat::MeshData{}));

    save(anim / "skeleton.rva", rvformat::encodeAnim(fixedSkeleton()));
    rvformat::AnimData single = fixedSkeleton();
    // Keeps the first keyframe only, so there is no later one to play towards.
    single.frames.resize(1);
    save(anim / "single.rva", rvformat::encodeAnim(single));
    rvformat::AnimData wide;
    wide.numBones = 30;
    // numBones and the length of each frame are set separately and have to agree, here at 30.
    wide.frames.assign(5, std::vector<rvformat::Matrix16>(30, rvformat::identity()));
    save(anim / "wide.rva", rvformat::encodeAnim(wide));
    save(anim / "none.rva", rvformat::encodeAnim(rvformat::AnimData{}));

    // Node 0 carries the mesh and skin; the joints are node 1 and its child, node 2. The sizes
    // agree: 3 positions of 3 floats at 4 bytes each make the 36 bytes of the view and the buffer.
    const std::string skinned =
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1]}],"nodes":[{"mesh":0,"skin":0},)"
        R"({"name":"root","children":[2]},{"name":"arm"}],"skins":[{"joints":[1,2]}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
        R"("bufferViews":[{"buffer":0,"byteLength":36}],"buffers":[{"byteLength":36,"uri":"b.bin"}]})";
    save(gltf / "skinned.gltf", skinned);
    save(gltf / "skinned.glb", glb(skinned));
    // The second skin names accessor 0 and the joints name nodes 0 and 1, though this text has
    // neither list.
    save(gltf / "two-skins.gltf", std::string(R"({"skins":[{"joints":[0]},{"joints":[0,1],"inverseBindMatrices":0}]})"));
    save(gltf / "plain.gltf", std::string(R"({"asset":{"version":"2.0"},"materials":[{"name":"a"}]})"));

    // The number is an index into the names array in fuzz_image, where 0 is a.png; reordering that
    // array changes what these seeds are checked as.
    saveImage(image / "png", 0, rvconvert::ImageCodec::solidPng(10, 20, 30, 3, 2));
    // The PNG reader's other paths: an alpha channel, a palette.
    const std::vector<std::uint8_t> rgba = {1, 2, 3, 4, 50, 60, 70, 80, 9, 9, 9, 0, 255, 255, 255, 255};
    const std::vector<std::uint8_t> indices = {0, 1, 2, 1, 0, 2};
    const std::vector<std::uint8_t> palette = {200, 10, 10, 10, 200, 10, 10, 10, 200};
    pngfile::Pixels pixels;
    // Pixels holds plain pointers, so rgba, indices and palette must outlive the encode calls. 2 x
    // 2 pixels of 4 channels use all 16 bytes of rgba.
    pixels.width = 2, pixels.height = 2, pixels.channels = 4, pixels.data = rgba.data();
    std::vector<std::uint8_t> png;
    std::string error;
    // If encoding fails, this seed is left out and the program still goes on to return 0.
    if (pngfile::encode(pixels, png, error)) saveImage(image / "png-rgba", 0, png);
    // The height stays 2 from the image before, so 3 x 2 pixels use the six indices, which pick
    // among the palette's three colours.
    pixels.width = 3, pixels.data = indices.data(), pixels.palette = &palette;
    if (pngfile::encode(pixels, png, error)) saveImage(image / "png-palette", 0, png);
    const std::vector<std::uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0x20, 1, 2, 3, 4, 5, 6};
    // Index 1 is a.tga; the check depends on the extension for this format.
    saveImage(image / "tga", 1, tga);
    std::vector<std::uint8_t> bmp = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                                     1, 0, 24, 0};
    bmp.resize(54 + 4, 200);
    saveImage(image / "bmp", 3, bmp);
    return 0;
}
