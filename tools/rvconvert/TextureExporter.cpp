#include "TextureExporter.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace rvconvert {

namespace {

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// glTF names its files as URIs: "my%20skin.png".
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool isRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Where an image that the model names is on disk, or "" when it is nowhere.
std::string locate(const std::string& named, const std::string& modelDir) {
    std::string path = named;
    if (path.compare(0, 7, "file://") == 0) path = path.substr(7);
    for (char& ch : path)
        if (ch == '\\') ch = '/';
    const std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const std::vector<std::string> candidates = {
        path.empty() || path[0] == '/' ? path : modelDir + path,
        modelDir + percentDecoded(path),
        modelDir + base,  // a path from the artist's machine; the image often sits beside the model
        modelDir + percentDecoded(base),
    };
    for (const std::string& candidate : candidates)
        if (!candidate.empty() && isRegularFile(candidate)) return candidate;
    return "";
}

// SDL_image reads these for the game (by content; the extension is a hint).
bool readableByTheGame(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    std::string ext;
    for (char ch : name.substr(dot == std::string::npos ? name.size() : dot))
        ext += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext == ".png" || ext == ".tga" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp";
}

bool writeBytes(const std::string& path, const void* data, std::size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(file.flush());
}

}  // namespace

bool TextureExporter::makeFolder(const std::string& dir) {
    std::string partial;
    for (std::size_t i = 0; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            if (!partial.empty() && mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return false;
        }
        if (i < dir.size()) partial += dir[i];
    }
    struct stat info;
    if (stat(dir.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode)) errno = ENOTDIR;
    return S_ISDIR(info.st_mode);
}

std::vector<unsigned char> TextureExporter::encodeTga(const aiTexel* texels, unsigned width, unsigned height) {
    // Uncompressed true-colour TGA, 32 bits per pixel, origin top left.
    std::vector<unsigned char> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      static_cast<unsigned char>(width & 0xFF), static_cast<unsigned char>(width >> 8),
                                      static_cast<unsigned char>(height & 0xFF), static_cast<unsigned char>(height >> 8),
                                      32, 0x28};
    out.reserve(out.size() + static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        out.push_back(texels[i].b);
        out.push_back(texels[i].g);
        out.push_back(texels[i].r);
        out.push_back(texels[i].a);
    }
    return out;
}

bool TextureExporter::write(const aiScene& scene, const std::vector<TextureSource>& textures,
                            const std::string& modelPath, const std::string& imageDir,
                            std::vector<std::string>& warnings, std::vector<std::string>& written,
                            std::string& error) {
    if (textures.empty()) return true;
    if (!makeFolder(imageDir)) {
        error = imageDir + ": cannot make the image folder: " + std::strerror(errno);
        return false;
    }
    const std::string modelDir = directoryOf(modelPath);
    for (const TextureSource& texture : textures) {
        const std::string target = imageDir + "/" + texture.name;
        if (texture.embedded >= 0) {
            const aiTexture& tex = *scene.mTextures[texture.embedded];
            bool ok;
            if (tex.mHeight == 0) {
                ok = writeBytes(target, tex.pcData, tex.mWidth);
            } else {
                if (tex.mWidth > 65535 || tex.mHeight > 65535) {
                    warnings.push_back("embedded image " + std::to_string(texture.embedded) + " is " +
                                       std::to_string(tex.mWidth) + " x " + std::to_string(tex.mHeight) +
                                       ", too large for a TGA file; it is left out");
                    continue;
                }
                const std::vector<unsigned char> bytes = encodeTga(tex.pcData, tex.mWidth, tex.mHeight);
                ok = writeBytes(target, bytes.data(), bytes.size());
            }
            if (!ok) {
                error = target + ": cannot write the image: " + std::strerror(errno);
                return false;
            }
            written.push_back(target);
            if (!readableByTheGame(texture.name))
                warnings.push_back("image '" + texture.name + "' is written as the model holds it; the game reads PNG, TGA, JPEG and BMP");
            continue;
        }
        const std::string source = locate(texture.path, modelDir);
        if (source.empty()) {
            warnings.push_back("image '" + texture.path + "' is not beside the model; copy it into " + imageDir +
                               " as " + texture.name);
            continue;
        }
        std::ifstream in(source, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.eof() && in.fail()) {
            warnings.push_back(source + ": cannot read the image; copy it into " + imageDir + " by hand");
            continue;
        }
        if (!writeBytes(target, bytes.data(), bytes.size())) {
            error = target + ": cannot write the image: " + std::strerror(errno);
            return false;
        }
        written.push_back(target);
        if (!readableByTheGame(texture.name))
            warnings.push_back("image '" + texture.name + "' is copied as it is; the game reads PNG, TGA, JPEG and BMP");
    }
    return true;
}

}  // namespace rvconvert
