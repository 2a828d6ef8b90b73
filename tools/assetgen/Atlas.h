#ifndef VELMORAK_ASSETGEN_ATLAS_H
#define VELMORAK_ASSETGEN_ATLAS_H

// A texture shared by the parts of one mesh. Each part owns a rectangular
// region of the picture and maps its own coordinates (lu across, lv up, both
// 0..1) into it. OpenGL's t axis runs upwards from the picture's bottom row
// (the texture manager uploads the bottom row first), so lv = 0 is the
// region's lower edge in the picture.

#include <functional>

#include "tools/assetgen/Image.h"

struct Region {
    int x = 0, y = 0, w = 0, h = 0;  // in pixels, y from the top of the picture
};

class Atlas {
public:
    Atlas(int width, int height, Rgba fill);

    Image& image() { return _image; }
    const Image& image() const { return _image; }

    // Texture coordinates (s, t) of a point of a region.
    double u(const Region& r, double lu) const;
    double v(const Region& r, double lv) const;

    // Fills a region from fn(lu, lv), 4 samples per pixel.
    void paint(const Region& r, const std::function<Rgba(double, double)>& fn);

private:
    Image _image;
};

#endif
