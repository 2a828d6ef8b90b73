// The browser's PNG reader: Emscripten's SDL_image, which has the browser
// decode the image (there is no libpng here, nor SDL_image 1.2's reader).
#include "render/PngImage.h"

#include <SDL_image.h>

#include "render/Texture.h"

bool PngImage::readFile(const std::string& path, std::uint32_t maxSide, PngImage& image, std::string& error) {
    image = PngImage();
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (surface == nullptr) {
        error = SDL_GetError();
        return false;
    }
    bool read = false;
    if (static_cast<std::uint32_t>(surface->w) > maxSide || static_cast<std::uint32_t>(surface->h) > maxSide) {
        error = std::to_string(surface->w) + " x " + std::to_string(surface->h) + " pixels, more than the " +
                std::to_string(maxSide) + " a side allowed";
    } else if (!Texture::decodeImage(surface, image.pixels)) {
        error = "its pixels cannot be read";
    } else {
        image.width = static_cast<unsigned>(surface->w);
        image.height = static_cast<unsigned>(surface->h);
        image.components = Texture::componentsOf(surface);
        read = true;
    }
    SDL_FreeSurface(surface);
    return read;
}
