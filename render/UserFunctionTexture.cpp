#include "render/UserFunctionTexture.h"

#include <cstdint>

#include "render/Texture.h"

UserFunctionTexture::UserFunctionTexture() {}

void UserFunctionTexture::operator()(std::string file, void*& userdata) {
    // Mesh files may carry any directory before the image name; the game
    // always looks the image up by its base name. Only "/" separates.
    std::string path = "images/";
    const std::string::size_type slash = file.rfind('/');
    path += slash == std::string::npos ? file : file.substr(slash + 1);
    const GLuint texture = Texture::getInstance()->createTexture(path);
    userdata = reinterpret_cast<void*>(static_cast<std::uintptr_t>(texture));
}

unsigned int UserFunctionTexture::textureOf(const void* userdata) {
    return static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(userdata));
}
