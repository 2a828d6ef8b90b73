/*
 * Turns the textures a converted model names into image bytes held in memory, and leaves each
 * surface of the mesh naming an image in the returned list. prepare first runs gather over
 * model.textures, which takes the bytes from the scene or from disk and has them test-decoded;
 * only then does it walk the surfaces, because it must know which names have an image. Surfaces
 * left without one are renamed to a solid-colour PNG. Since prepare changes texture names inside
 * the mesh, it has to run before the mesh is encoded.
 */
#include "tools/rvconvert/TextureExporter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "tools/rvconvert/FileNames.h"
#include "tools/rvconvert/ImageCodec.h"
#include "tools/rvconvert/ImageFinder.h"

namespace rvconvert {

namespace {

constexpr std::size_t kMaxImageBytes = 256u << 20;  // beyond any texture the game could upload

bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure, so the sign is tested before the cast. The limit is tested before
    // the resize, so an oversized file costs no memory.
    if (size < 0 || static_cast<std::size_t>(size) > kMaxImageBytes) return false;
    in.seekg(0);
    bytes.resize(static_cast<std::size_t>(size));
    // An empty file counts as read and leaves bytes empty; whether that is an image is left to
    // ImageCodec::check.
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

// The bytes of one texture, or false with a warning saying why there are none.
bool gather(const aiScene& scene, const TextureSource& texture, ImageFinder& finder, std::vector<std::uint8_t>& bytes,
            std::string& problem) {
    const std::string fallback = "; its surface is drawn in its colour";
    if (texture.embedded >= 0) {
        const aiTexture& tex = *scene.mTextures[texture.embedded];
        const std::string what = "embedded image " + std::to_string(texture.embedded);
        // Assimp marks an image kept in its own file format, such as PNG, by a height of 0; mWidth
        // is then its length in bytes, not pixels.
        if (tex.mHeight == 0) {
            bytes.assign(reinterpret_cast<const std::uint8_t*>(tex.pcData),
                         reinterpret_cast<const std::uint8_t*>(tex.pcData) + tex.mWidth);
        } else {
            // The TGA header holds each side in 16 bits: a width of 65536 would be stored as 0.
            if (tex.mWidth > 65535 || tex.mHeight > 65535) {
                problem = what + " is " + std::to_string(tex.mWidth) + " x " + std::to_string(tex.mHeight) +
                          " pixels, too large for a TGA file" + fallback;
                return false;
            }
            bytes = TextureExporter::encodeTga(tex.pcData, tex.mWidth, tex.mHeight);
        }
        std::string reason;
        if (!ImageCodec::check(bytes, texture.name, reason)) {
            problem = what + " (" + texture.name + ") " + reason + fallback;
            return false;
        }
        return true;
    }
    bool outside = false;
    const std::string found = finder.find(texture.path, &outside);
    if (found.empty()) {
        problem = "image '" + texture.path + "' " +
                  (outside ? "is not in the model's folder or below it" : "is not found in the model's folder") +
                  fallback;
        return false;
    }
    if (!readFile(found, bytes)) {
        problem = "image '" + texture.path + "' cannot be read (" + found + ")" + fallback;
        return false;
    }
    std::string reason;
    if (!ImageCodec::check(bytes, texture.name, reason)) {
        problem = "image '" + texture.path + "' " + reason + fallback;
        return false;
    }
    return true;
}

}  // namespace

std::string TextureExporter::colourImageName(const std::string& stem, const Colour& colour) {
    // Six digits and the terminating zero take 7 bytes: (255, 128, 0) gives ff8000.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x", colour.r, colour.g, colour.b);
    return FileNames::madeSafe(stem) + "_colour_" + hex + ".png";
}

// Both sides must be at most 65535, which gather ensures. They are stored low byte first, so a
// width of 300 becomes 0x2C, 0x01.
std::vector<std::uint8_t> TextureExporter::encodeTga(const aiTexel* texels, unsigned width, unsigned height) {
    // Uncompressed true-colour TGA, 32 bits per pixel, origin top left.
    std::vector<std::uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8),
                                     static_cast<std::uint8_t>(height & 0xFF), static_cast<std::uint8_t>(height >> 8),
                                     32, 0x28};
    // Widened before multiplying, because the byte count of a large image does not fit in 32 bits.
    out.reserve(out.size() + static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        out.push_back(texels[i].b);
        out.push_back(texels[i].g);
        out.push_back(texels[i].r);
        out.push_back(texels[i].a);
    }
    return out;
}

std::vector<ImageFile> TextureExporter::prepare(const aiScene& scene, ConvertedModel& model,
                                                const std::string& modelPath, const std::string& stem,
                                                std::vector<std::string>& warnings) {
    std::vector<ImageFile> images;
    ImageFinder finder(modelPath);
    std::map<std::string, bool> usable;  // texture name -> whether its image is had
    for (const TextureSource& texture : model.textures) {
        std::vector<std::uint8_t> bytes;
        std::string problem;
        const bool ok = gather(scene, texture, finder, bytes, problem);
        usable[texture.name] = ok;
        if (ok) images.push_back({texture.name, std::move(bytes)});
        else warnings.push_back(problem);
    }
    std::map<std::string, bool> colours;  // colour images already made
    for (std::size_t s = 0; s < model.mesh.surfaces.size(); ++s) {
        std::string& texture = model.mesh.surfaces[s].texture;
        // A name that is not in model.textures is added here as false, so that surface gets its
        // colour too.
        if (!texture.empty() && usable[texture]) continue;
        const Colour colour = s < model.surfaceColours.size() ? model.surfaceColours[s] : Colour{};
        texture = colourImageName(stem, colour);
        // Surfaces of equal colour share one name, and only the first adds the image: two pure red
        // ones give a single <stem>_colour_ff0000.png.
        if (colours.emplace(texture, true).second)
            images.push_back({texture, ImageCodec::solidPng(colour.r, colour.g, colour.b)});
    }
    return images;
}

}  // namespace rvconvert
