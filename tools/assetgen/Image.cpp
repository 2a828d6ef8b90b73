/*
 * Paints soft-edged shapes into a canvas of float RGBA pixels, shrinks it and saves it as PNG or
 * TGA. The drawing calls all end in blend, which clips to the canvas and composites one pixel; the
 * shapes only work out how much of that pixel is covered. Coverage is measured from pixel centres,
 * hence the recurring + 0.5f. Colours stay unpremultiplied and may leave 0..1 in memory, since
 * they are clamped only when the writers turn them into bytes.
 */
#include "tools/assetgen/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tools/png/PngFile.h"

Rgba rgb(float r, float g, float b, float a) { return Rgba{r, g, b, a}; }

// Takes 0xRRGGBB and ignores higher bits: 0xFF8000 gives r = 1, g = 128 / 255 = 0.502, b = 0.
Rgba rgbHex(unsigned hex, float a) {
    return Rgba{((hex >> 16) & 0xFF) / 255.0f, ((hex >> 8) & 0xFF) / 255.0f, (hex & 0xFF) / 255.0f, a};
}

Rgba mix(const Rgba& p, const Rgba& q, float t) {
    return Rgba{p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

// Not alpha compositing: top.a does not weight the result but is interpolated like the colours.
// The clamp keeps mix from extrapolating when t leaves 0..1.
Rgba over(const Rgba& base, const Rgba& top, double t) {
    return mix(base, top, static_cast<float>(std::clamp(t, 0.0, 1.0)));
}

// The edges must differ, as their difference is the divisor. With e0 > e1 the ramp falls instead:
// smooth(1, 0, 0.25) has t = 0.75 and returns 0.84.
double smooth(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

Image::Image(int width, int height, Rgba fill)
    : _width(width), _height(height), _pixels(static_cast<size_t>(width) * height, fill) {}

Rgba& Image::wrapped(int x, int y) {
    x %= _width;
    y %= _height;
    // The % operator keeps the sign of the dividend, so at width 64 x = -1 is still -1 here and
    // becomes 63.
    if (x < 0) x += _width;
    if (y < 0) y += _height;
    return at(x, y);
}

void Image::blend(int x, int y, const Rgba& c, float t) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    // Coverage and the colour's own alpha multiply into one opacity.
    t = std::clamp(t * c.a, 0.0f, 1.0f);
    if (t <= 0) return;
    Rgba& d = at(x, y);
    const float outA = t + d.a * (1 - t);
    if (outA <= 0) return;
    // Dividing by the new alpha keeps the colour unpremultiplied. Red at t = 0.5 over a fully
    // transparent pixel gives outA = 0.5 and r = 0.5 / 0.5 = 1, so it stays pure red at half alpha
    // rather than turning dark.
    d.r = (c.r * t + d.r * d.a * (1 - t)) / outA;
    d.g = (c.g * t + d.g * d.a * (1 - t)) / outA;
    d.b = (c.b * t + d.b * d.a * (1 - t)) / outA;
    d.a = outA;
}

namespace {

// Calls f(x, y, distance) for every pixel within radius + 1 of (cx, cy),
// wrapping the coordinates when asked.
template <typename F>
void around(Image& img, float cx, float cy, float radius, bool wrap, F f) {
    const int x0 = static_cast<int>(std::floor(cx - radius - 1));
    const int x1 = static_cast<int>(std::ceil(cx + radius + 1));
    const int y0 = static_cast<int>(std::floor(cy - radius - 1));
    const int y1 = static_cast<int>(std::ceil(cy + radius + 1));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > radius + 1) continue;
            // The distance was taken before wrapping, so a shape crossing one edge continues at
            // the opposite one. Without wrapping, coordinates may lie outside the image, and blend
            // drops them.
            int px = x, py = y;
            if (wrap) {
                px = ((x % img.width()) + img.width()) % img.width();
                py = ((y % img.height()) + img.height()) % img.height();
            }
            f(px, py, d);
        }
    }
}

}  // namespace

void Image::disc(float cx, float cy, float radius, const Rgba& c, bool wrap) {
    around(*this, cx, cy, radius, wrap, [&](int x, int y, float d) {
        // Coverage falls from 1 to 0 across one pixel centred on the rim: for radius 3 it is 1 at
        // d = 2.5, 0.5 at d = 3 and 0 at d = 3.5.
        blend(x, y, c, std::clamp(radius + 0.5f - d, 0.0f, 1.0f));
    });
}

void Image::glow(float cx, float cy, float radius, const Rgba& c, float falloff, bool wrap) {
    around(*this, cx, cy, radius, wrap, [&](int x, int y, float d) {
        // around also reports pixels up to radius + 1, where the base of pow would be negative.
        if (d >= radius) return;
        blend(x, y, c, std::pow(1 - d / radius, falloff));
    });
}

void Image::line(float x0, float y0, float x1, float y1, float halfWidth, const Rgba& c) {
    const float minX = std::min(x0, x1) - halfWidth - 1, maxX = std::max(x0, x1) + halfWidth + 1;
    const float minY = std::min(y0, y1) - halfWidth - 1, maxY = std::max(y0, y1) + halfWidth + 1;
    const float dx = x1 - x0, dy = y1 - y0;
    const float len2 = dx * dx + dy * dy;
    for (int y = static_cast<int>(std::floor(minY)); y <= static_cast<int>(std::ceil(maxY)); ++y) {
        for (int x = static_cast<int>(std::floor(minX)); x <= static_cast<int>(std::ceil(maxX)); ++x) {
            const float px = x + 0.5f - x0, py = y + 0.5f - y0;
            // Position of the nearest point along the segment, 0 at the start and 1 at the end.
            // Clamping it rounds the caps, and a zero-length line becomes a dot.
            float t = len2 > 0 ? (px * dx + py * dy) / len2 : 0;
            t = std::clamp(t, 0.0f, 1.0f);
            const float ex = px - t * dx, ey = py - t * dy;
            const float d = std::sqrt(ex * ex + ey * ey);
            blend(x, y, c, std::clamp(halfWidth + 0.5f - d, 0.0f, 1.0f));
        }
    }
}

void Image::draw(const Image& src, int ox, int oy) {
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) blend(ox + x, oy + y, src.at(x, y), 1.0f);
}

Image Image::resized(int width, int height) const {
    // Area average in premultiplied alpha, so transparent pixels do not
    // darken the edges of what is left.
    Image out(width, height, Rgba{0, 0, 0, 0});
    const double sx = static_cast<double>(_width) / width, sy = static_cast<double>(_height) / height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The output pixel's footprint in source coordinates. Going from 3 pixels wide to 2,
            // sx = 1.5, so output 0 spans 0 to 1.5 and takes source pixel 0 with weight 1 and
            // pixel 1 with weight 0.5.
            const double fx0 = x * sx, fx1 = (x + 1) * sx, fy0 = y * sy, fy1 = (y + 1) * sy;
            double r = 0, g = 0, b = 0, a = 0, area = 0;
            for (int yy = static_cast<int>(fy0); yy < std::min(_height, static_cast<int>(std::ceil(fy1))); ++yy) {
                const double wy = std::min<double>(yy + 1, fy1) - std::max<double>(yy, fy0);
                for (int xx = static_cast<int>(fx0); xx < std::min(_width, static_cast<int>(std::ceil(fx1))); ++xx) {
                    const double w = wy * (std::min<double>(xx + 1, fx1) - std::max<double>(xx, fx0));
                    const Rgba& p = at(xx, yy);
                    r += p.r * p.a * w;
                    g += p.g * p.a * w;
                    b += p.b * p.a * w;
                    a += p.a * w;
                    area += w;
                }
            }
            Rgba& o = out.at(x, y);
            // Colour is divided by the summed alpha to undo the premultiplying, while alpha itself
            // is divided by the area. A fully transparent footprint keeps the black it was filled
            // with.
            if (a > 0) {
                o.r = static_cast<float>(r / a);
                o.g = static_cast<float>(g / a);
                o.b = static_cast<float>(b / a);
            }
            o.a = area > 0 ? static_cast<float>(a / area) : 0;
        }
    }
    return out;
}

namespace {

unsigned char byte(float v) {
    // Rounds to nearest, so 0.5 becomes 128; clamping first keeps the result within a byte.
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

// Without alpha the channel is simply dropped: colours are stored as they are, not blended onto a
// background.
bool Image::writePng(const std::string& path, bool withAlpha, std::string& error) const {
    const unsigned channels = withAlpha ? 4 : 3;
    std::vector<unsigned char> bytes;
    bytes.reserve(_pixels.size() * channels);
    for (const Rgba& p : _pixels) {
        bytes.push_back(byte(p.r));
        bytes.push_back(byte(p.g));
        bytes.push_back(byte(p.b));
        if (withAlpha) bytes.push_back(byte(p.a));
    }
    pngfile::Pixels pixels;
    pixels.width = static_cast<unsigned>(_width);
    pixels.height = static_cast<unsigned>(_height);
    pixels.channels = channels;
    // Points into bytes, which must stay alive and unchanged until write returns.
    pixels.data = bytes.data();
    return pngfile::write(path, pixels, error);
}

bool Image::writeTga(const std::string& path, std::string& error) const {
    // Uncompressed true-colour, 32 bits with 8 alpha bits, rows bottom first
    // (the format's default origin), pixels stored B, G, R, A.
    std::vector<unsigned char> out(18, 0);
    out[2] = 2;
    // Sizes are 16-bit, low byte first: a width of 300 is stored as 44, 1. Neither side may exceed
    // 65535.
    out[12] = static_cast<unsigned char>(_width & 0xFF);
    out[13] = static_cast<unsigned char>(_width >> 8);
    out[14] = static_cast<unsigned char>(_height & 0xFF);
    out[15] = static_cast<unsigned char>(_height >> 8);
    out[16] = 32;
    out[17] = 8;
    for (int y = _height - 1; y >= 0; --y) {
        for (int x = 0; x < _width; ++x) {
            const Rgba& p = at(x, y);
            out.push_back(byte(p.b));
            out.push_back(byte(p.g));
            out.push_back(byte(p.r));
            out.push_back(byte(p.a));
        }
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A failed open or write leaves the stream in a failed state, and flushing pushes out buffered
    // data, so this one check covers all three steps.
    if (!file.flush()) {
        error = path + ": cannot be written: " + std::strerror(errno);
        return false;
    }
    return true;
}
