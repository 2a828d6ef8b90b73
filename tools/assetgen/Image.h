#ifndef VELMORAK_ASSETGEN_IMAGE_H
#define VELMORAK_ASSETGEN_IMAGE_H

// A straight-alpha RGBA picture in floats (0..1), top row first, with the
// few painting operations the generator needs and writers for PNG (tools/png)
// and uncompressed 32-bit TGA. Everything is deterministic: no clock, no
// global state, no unordered containers.

#include <string>
#include <vector>

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

Rgba rgb(float r, float g, float b, float a = 1.0f);
Rgba rgbHex(unsigned hex, float a = 1.0f);
Rgba mix(const Rgba& p, const Rgba& q, float t);
// top over base with coverage t, clamped to 0..1.
Rgba over(const Rgba& base, const Rgba& top, double t);
// A smooth step: 0 at e0, 1 at e1 (either may be the larger), clamped.
double smooth(double e0, double e1, double x);

class Image {
public:
    Image(int width, int height, Rgba fill = Rgba{0, 0, 0, 1});

    int width() const { return _width; }
    int height() const { return _height; }

    Rgba& at(int x, int y) { return _pixels[static_cast<size_t>(y) * _width + x]; }
    const Rgba& at(int x, int y) const { return _pixels[static_cast<size_t>(y) * _width + x]; }
    // Wrapped access, for pictures that tile.
    Rgba& wrapped(int x, int y);

    // Paints colour c over pixel (x, y) with coverage t (0..1), "over" blending.
    void blend(int x, int y, const Rgba& c, float t);
    // A soft-edged disc; wrap makes it tile across the edges.
    void disc(float cx, float cy, float radius, const Rgba& c, bool wrap = false);
    // A glow: coverage falls off as (1 - d/radius)^falloff.
    void glow(float cx, float cy, float radius, const Rgba& c, float falloff, bool wrap = false);
    // A thick anti-aliased line segment with round ends.
    void line(float x0, float y0, float x1, float y1, float halfWidth, const Rgba& c);
    // Draws another image over this one at (x, y), alpha-blended.
    void draw(const Image& src, int x, int y);
    // A box-filtered copy at another size.
    Image resized(int width, int height) const;

    // False (with a reason in error) when the file cannot be written.
    bool writePng(const std::string& path, bool withAlpha, std::string& error) const;
    bool writeTga(const std::string& path, std::string& error) const;

private:
    int _width;
    int _height;
    std::vector<Rgba> _pixels;
};

#endif
