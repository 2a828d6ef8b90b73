#ifndef VELMORAK_RENDER_TEXTURE_H
#define VELMORAK_RENDER_TEXTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>

// The process-wide texture manager: image files become mipmapped OpenGL
// textures, each file name once, at most 100 of them, never deleted.
//
// createTexture() looks the name up first; a new name no larger than
// kMaxImageFileBytes is decoded (a PNG by PngImage, other formats by
// IMG_Load) into a tightly packed RGB or RGBA buffer whose first row
// is the image's bottom row (OpenGL's t = 0), and uploaded with a full
// mipmap chain. Every failure returns 0, OpenGL's default texture, so the
// caller simply draws untextured. Needs a current OpenGL context.
class Texture {
public:
    static Texture* getInstance();

    // The largest image file createTexture() decodes: 256 MiB, the bound of
    // the mesh and animation files. A larger file is refused before it is
    // opened for decoding, with one line naming it and its size on standard
    // error. Compressed images are a fraction of it; the largest an OpenGL 1.x
    // game uploads comfortably, an uncompressed 32-bit TGA of 8,000 x 8,000
    // pixels, is 244 MiB.
    static constexpr std::uintmax_t kMaxImageFileBytes = std::uintmax_t{256} << 20;

    // The texture for the image file textureName; 0 when none could be made.
    // A call that creates a texture leaves it bound to GL_TEXTURE_2D.
    GLuint createTexture(std::string textureName);

    // Colour components per decoded pixel: 4 when the image's format has an
    // alpha mask, 3 otherwise.
    static int componentsOf(const SDL_Surface* image);

    // Decodes image into pixels: componentsOf(image) bytes per pixel, rows
    // tightly packed, bottom row first. Any pixel format works (palette, 16,
    // 24, 32 bits). False, with pixels left empty, when the buffer cannot be
    // allocated.
    static bool decodeImage(SDL_Surface* image, std::vector<unsigned char>& pixels);

protected:
    GLuint _textureList[100];               // OpenGL names, slot i for the i-th texture
    int _numTextures;                       // slots in use, 0..100
    std::vector<std::string> _textureNames; // file name of each slot

private:
    Texture();
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
};

#endif
