#ifndef VELMORAK_RENDER_IMAGEHEADER_H
#define VELMORAK_RENDER_IMAGEHEADER_H

#include <cstdint>
#include <string>

// What the texture manager hands to its decoders (PngImage, SDL_image): PNG,
// JPEG and BMP files known by their first bytes, and TGA (which has no such
// mark) by a name ending in ".tga", each no larger than kMaxSide pixels a
// side by its header. Every other file stays away from the decoders: SDL_image 1.2 tries a dozen
// formats by content, and some of its readers (GIF, PNM) crash or spin on a
// few hostile bytes; a small PNG or JPEG may claim 20,000 pixels a side and
// make the decoder allocate gigabytes. The check reads at most the first
// 64 KiB of the file (a JPEG's frame header may follow its metadata).
class ImageHeader {
public:
    // The largest side of an image the game loads: that of the largest
    // texture an OpenGL 1.x driver is sure to take mipmapped, and of the
    // images rvconvert passes on.
    static constexpr std::uint32_t kMaxSide = 8192;

    // Empty when path is an image the game may decode, or a file it cannot
    // open (the decoder then says why); else why not, as the end of a line
    // that names the file ("not a PNG, JPEG, BMP or TGA image").
    static std::string problem(const std::string& path);
};

#endif
