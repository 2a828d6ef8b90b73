#include "tools/assetgen/Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/assetgen/Random.h"

namespace pictures {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTau = 2 * kPi;

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Value noise that repeats every px x py lattice cells.
double periodicNoise(double x, double y, int px, int py, std::uint32_t seed) {
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const double fx = x - ix, fy = y - iy;
    auto at = [&](int cx, int cy) {
        cx = ((cx % px) + px) % px;
        cy = ((cy % py) + py) % py;
        return (hash(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy), seed) & 0xFFFF) / 65535.0;
    };
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
    const double b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
    return a + (b - a) * sy;
}

// Fractal noise over the picture in 0..1 coordinates, tiling across its edges.
double cloud(double u, double v, int cellsX, int cellsY, std::uint32_t seed) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < 5; ++o) {
        const int px = cellsX << o, py = cellsY << o;
        sum += amp * periodicNoise(u * px, v * py, px, py, seed + o);
        norm += amp;
        amp *= 0.5;
    }
    return sum / norm;
}

// A night sky: nebula clouds and stars. With wrap, it tiles.
void sky(Image& img, std::uint32_t seed, int starCount, bool wrap) {
    const int w = img.width(), h = img.height();
    const int cellsX = std::max(1, w / 128), cellsY = std::max(1, h / 128);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = (x + 0.5) / w, v = (y + 0.5) / h;
            const double n1 = cloud(u, v, cellsX, cellsY, seed);
            const double n2 = cloud(u + 0.37, v + 0.11, cellsX, cellsY, seed + 17);
            const double violet = smooth(0.5, 0.8, n1), teal = smooth(0.55, 0.85, n2);
            Rgba c = rgbHex(0x070818);
            c = mix(c, rgbHex(0x3A1A5E), static_cast<float>(0.8 * violet));
            c = mix(c, rgbHex(0x0F4A66), static_cast<float>(0.6 * teal));
            c = mix(c, rgbHex(0x8A3F8F), static_cast<float>(0.35 * smooth(0.72, 0.9, n1)));
            img.at(x, y) = c;
        }
    Random r{seed * 7 + 1};
    const Rgba tints[] = {rgbHex(0xFFFFFF), rgbHex(0xCFE0FF), rgbHex(0xFFF1C8), rgbHex(0xFFD0D8)};
    for (int i = 0; i < starCount; ++i) {
        const float x = static_cast<float>(r.next() * w), y = static_cast<float>(r.next() * h);
        const double m = r.next();
        const Rgba tint = tints[static_cast<int>(r.next() * 4) % 4];
        if (m > 0.97) {
            // A bright star with a glow and four rays.
            img.glow(x, y, 9.0f, Rgba{tint.r, tint.g, tint.b, 0.55f}, 2.2f, wrap);
            for (int k = 0; k < 2; ++k) {
                const float dx = k == 0 ? 7.0f : 0.0f, dy = k == 0 ? 0.0f : 7.0f;
                if (!wrap) img.line(x - dx, y - dy, x + dx, y + dy, 0.5f, Rgba{tint.r, tint.g, tint.b, 0.6f});
                else
                    for (int s = -1; s <= 1; ++s)
                        img.glow(x + s * dx * 0.6f, y + s * dy * 0.6f, 2.5f, Rgba{tint.r, tint.g, tint.b, 0.5f}, 1.5f, true);
            }
            img.disc(x, y, 1.6f, rgbHex(0xFFFFFF), wrap);
        } else if (m > 0.8) {
            img.glow(x, y, 3.0f, Rgba{tint.r, tint.g, tint.b, 0.6f}, 1.6f, wrap);
            img.disc(x, y, 0.9f, tint, wrap);
        } else {
            img.disc(x, y, static_cast<float>(0.45 + 0.4 * r.next()), Rgba{tint.r, tint.g, tint.b, static_cast<float>(0.45 + 0.5 * r.next())}, wrap);
        }
    }
}

// Paints fn(x, y) -> (colour, coverage) over a box, 4 samples a pixel.
template <typename F>
void shade(Image& img, int x0, int y0, int x1, int y1, F fn) {
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(img.width() - 1, x1);
    y1 = std::min(img.height() - 1, y1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            Rgba sum{0, 0, 0, 0};
            float cover = 0;
            for (double oy : {0.25, 0.75})
                for (double ox : {0.25, 0.75}) {
                    float a = 0;
                    const Rgba c = fn(x + ox, y + oy, a);
                    sum.r += c.r * a;
                    sum.g += c.g * a;
                    sum.b += c.b * a;
                    cover += a;
                }
            if (cover <= 0) continue;
            img.blend(x, y, Rgba{sum.r / cover, sum.g / cover, sum.b / cover, 1}, cover / 4);
        }
}

// A saucer seen slightly from above, centred at (cx, cy), w wide.
void drawSaucer(Image& img, double cx, double cy, double w, double tilt, bool beam) {
    const double rx = w / 2, ry = w * 0.16;
    if (beam) {
        shade(img, static_cast<int>(cx - rx), static_cast<int>(cy), static_cast<int>(cx + rx), img.height() - 1,
              [&](double x, double y, float& a) {
                  const double t = (y - cy) / (w * 2.2);
                  const double half = rx * (0.3 + 0.55 * t);
                  const double d = std::fabs(x - cx) / half;
                  a = static_cast<float>(0.45 * smooth(1.0, 0.75, d) * smooth(1.15, 0.2, t) *
                                         (0.8 + 0.2 * std::sin(y * 0.25)));
                  return rgbHex(0x7CFF6A);
              });
    }
    const double c = std::cos(tilt), s = std::sin(tilt);
    auto local = [&](double x, double y, double& lx, double& ly) {
        const double dx = x - cx, dy = y - cy;
        lx = dx * c + dy * s;
        ly = -dx * s + dy * c;
    };
    const int box = static_cast<int>(w * 0.7);
    shade(img, static_cast<int>(cx) - box, static_cast<int>(cy) - box, static_cast<int>(cx) + box, static_cast<int>(cy) + box,
          [&](double x, double y, float& a) {
              double lx, ly;
              local(x, y, lx, ly);
              Rgba col{0, 0, 0, 1};
              a = 0;
              // Dome.
              const double dx = lx / (rx * 0.45), dy = (ly + ry * 0.55) / (rx * 0.42);
              const double dome = dx * dx + dy * dy;
              if (dome < 1 && ly < -ry * 0.2) {
                  col = mix(rgbHex(0x9FE3FF), rgbHex(0x2D7FBF), static_cast<float>(std::sqrt(dome)));
                  const double hx = lx / rx + 0.16, hy = (ly + ry * 1.6) / rx;
                  col = over(col, rgbHex(0xFFFFFF), smooth(0.12, 0.05, std::sqrt(hx * hx + hy * hy)));
                  a = 1;
              }
              // Hull: an ellipse, light on top, dark underneath.
              const double ex = lx / rx, ey = ly / ry;
              const double hull = ex * ex + ey * ey;
              if (hull < 1) {
                  const double shadeT = 0.5 + 0.5 * ey;
                  col = mix(rgbHex(0xE6EAF0), rgbHex(0x59606C), static_cast<float>(shadeT));
                  col = over(col, rgbHex(0x2B2E38), smooth(0.08, 0.02, std::fabs(ey - 0.12)));
                  // Lamps along the rim.
                  for (int k = -4; k <= 4; ++k) {
                      const double lxk = 0.2 * k, lyk = 0.12 + 0.0;
                      const double d = std::hypot((ex - lxk) * rx, (ey - lyk) * ry);
                      col = over(col, k % 2 ? rgbHex(0x5CF2FF) : rgbHex(0xFFD54A), smooth(w * 0.03, w * 0.018, d));
                  }
                  a = 1;
              }
              return col;
          });
}

// The ice-cream island: a scoop with chocolate drips on a waffle cone.
void drawIsland(Image& img, double cx, double cy, double w) {
    const double rx = w / 2, ry = w * 0.17;
    shade(img, static_cast<int>(cx - rx - 4), static_cast<int>(cy - ry - 4), static_cast<int>(cx + rx + 4),
          static_cast<int>(cy + w * 1.2), [&](double x, double y, float& a) {
              const double ex = (x - cx) / rx, ey = (y - cy) / ry;
              a = 0;
              Rgba col;
              // Cone below the scoop.
              const double coneTop = cy + ry * 0.7, coneBottom = cy + w * 1.15;
              if (y > coneTop && y < coneBottom) {
                  const double t = (y - coneTop) / (coneBottom - coneTop);
                  const double half = rx * 0.95 * (1 - t);
                  if (std::fabs(x - cx) < half) {
                      const double gu = (x - cx) / (rx * 0.12) / std::max(0.05, 1 - t), gv = (y - coneTop) / (rx * 0.12);
                      const double g1 = std::fabs(std::fmod(gu + gv + 1000, 1.0) - 0.5), g2 = std::fabs(std::fmod(gu - gv + 1000, 1.0) - 0.5);
                      col = mix(rgbHex(0xE0A458), rgbHex(0xA86A2C), static_cast<float>(smooth(0.14, 0.05, std::min(g1, g2))));
                      col = over(col, rgbHex(0x5E3A18), 0.5 * smooth(0.4, 1.0, std::fabs(x - cx) / half));
                      a = 1;
                  }
              }
              // The scoop's side: a half ellipse hanging below the top.
              const double side = ex * ex + (ey > 0 ? (ey / 1.9) * (ey / 1.9) : ey * ey);
              if (side < 1) {
                  col = mix(rgbHex(0x8A5634), rgbHex(0x4E2C18), static_cast<float>(smooth(0.0, 1.9, ey) * 0.7 + 0.3 * std::fabs(ex)));
                  // Sauce drips: rounded tongues of different lengths.
                  const double k = (ex + 1) * 7.5, f = k - std::floor(k);
                  Random dr{static_cast<std::uint32_t>(std::floor(k)) * 2654435761u + 11u};
                  const double len = 0.5 + 1.1 * dr.next(), width = 0.3 + 0.15 * dr.next();
                  const double d = std::fabs(f - 0.5) / width;
                  const double drip = 0.35 + (d < 1 ? len * std::sqrt(1 - d * d) : 0);
                  if (ey > 0 && ey < drip) col = mix(rgbHex(0xF0709E), rgbHex(0xFFA3C4), static_cast<float>(0.5 * smooth(0.3, 0.0, std::fabs(f - 0.4))));
                  a = 1;
              }
              // The flat top, seen from a little above: vanilla inside a chocolate ring.
              const double top = ex * ex + ey * ey;
              if (top < 1) {
                  col = top > 0.8 ? rgbHex(0xF0709E) : mix(rgbHex(0x8A5836), rgbHex(0x6B3F24), static_cast<float>(top));
                  Random r{static_cast<std::uint32_t>(std::floor(x / 7)) * 131u + static_cast<std::uint32_t>(std::floor(y / 5)) * 7919u + 3u};
                  if (top < 0.75 && r.next() > 0.8) {
                      const Rgba sp[] = {rgbHex(0xFFFFFF), rgbHex(0x4FC3FF), rgbHex(0xFFE14F), rgbHex(0x7BE35A)};
                      const double fx = std::fmod(x, 7.0) - 3.5, fy = std::fmod(y, 5.0) - 2.5;
                      if (std::fabs(fx) < 2.4 && std::fabs(fy) < 0.9) col = sp[static_cast<int>(r.next() * 4) % 4];
                  }
                  a = 1;
              }
              return col;
          });
}

// Fills the letters with a sunset gradient inside a dark outline and a soft
// shadow; mask is white with the letters' coverage in alpha.
Image titleArt(const Image& mask) {
    const int pad = 14;
    const int w = mask.width() + 2 * pad, h = mask.height() + 2 * pad;
    Image out(w, h, Rgba{0, 0, 0, 0});
    auto coverage = [&](int x, int y) {
        x -= pad;
        y -= pad;
        if (x < 0 || y < 0 || x >= mask.width() || y >= mask.height()) return 0.0f;
        return mask.at(x, y).a;
    };
    // Outline: the coverage grown by a disc of radius 7 (a max filter).
    const int radius = 7;
    std::vector<float> grown(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float m = 0;
            for (int dy = -radius; dy <= radius && m < 1; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    const double d = std::sqrt(dx * dx + dy * dy);
                    if (d > radius + 0.5) continue;
                    const float fall = static_cast<float>(std::clamp(radius + 0.5 - d, 0.0, 1.0));
                    m = std::max(m, coverage(x + dx, y + dy) * fall);
                }
            grown[static_cast<size_t>(y) * w + x] = m;
        }
    // Shadow below and to the right.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = x - 6, sy = y - 8;
            if (sx >= 0 && sy >= 0) out.blend(x, y, Rgba{0.05f, 0.0f, 0.1f, 0.6f}, grown[static_cast<size_t>(sy) * w + sx]);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.blend(x, y, rgbHex(0x2A0F3C), grown[static_cast<size_t>(y) * w + x]);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float a = coverage(x, y);
            if (a <= 0) continue;
            const double t = static_cast<double>(y - pad) / mask.height();
            Rgba c = mix(rgbHex(0xFFF6A0), rgbHex(0xFF8A1E), static_cast<float>(smooth(0.1, 0.75, t)));
            c = mix(c, rgbHex(0xFF3D6E), static_cast<float>(smooth(0.7, 1.0, t)));
            // A glossy band across the top half of the letters.
            c = over(c, rgbHex(0xFFFFFF), 0.35 * smooth(0.22, 0.18, std::fabs(t - 0.28)));
            out.blend(x, y, c, a);
        }
    return out;
}

}  // namespace

Image space() {
    // Twice as wide as tall: the backdrop stretches each repeat over a
    // 20 x 10 patch, so the stars come out round.
    Image img(512, 256);
    sky(img, 7, 420, true);
    return img;
}

Image beam() {
    // White, so the green of the beam's colour shows through unchanged; the
    // alpha carries the pattern: rings that run along the beam (tiling in t)
    // over faint streaks, fading at the side edges of each face.
    const int w = 64, h = 128;
    Image img(w, h, Rgba{1, 1, 1, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double s = (x + 0.5) / w, t = (y + 0.5) / h;
            const double ring = std::pow(0.5 + 0.5 * std::cos(kTau * 4 * t), 6);
            const double ring2 = std::pow(0.5 + 0.5 * std::cos(kTau * (8 * t + 0.5)), 10);
            const double streak = 0.5 + 0.5 * std::sin(kTau * (3 * s + 2 * t)) * std::sin(kTau * (5 * s - t));
            const double edge = smooth(0.0, 0.25, s) * smooth(1.0, 0.75, s);
            const double a = (0.18 + 0.5 * ring + 0.25 * ring2 + 0.15 * streak) * (0.35 + 0.65 * edge);
            img.at(x, y) = Rgba{0.85f + 0.15f * static_cast<float>(ring), 1.0f, 0.85f + 0.15f * static_cast<float>(ring),
                                static_cast<float>(std::clamp(a, 0.0, 1.0))};
        }
    return img;
}

Image menuBackground(const Image& titleMask) {
    Image img(1024, 768);
    sky(img, 42, 900, false);
    // A big planet low on the right, out of the way of the menu entries.
    shade(img, 700, 560, 1023, 767, [](double x, double y, float& a) {
        const double dx = x - 930, dy = y - 900, r = std::sqrt(dx * dx + dy * dy);
        a = static_cast<float>(smooth(330.5, 329.5, r));
        const double lit = smooth(330, 200, r) * 0.5 + 0.5 * smooth(0, 1, (-dx - dy) / r);
        Rgba c = mix(rgbHex(0x2B1550), rgbHex(0xC26BD8), static_cast<float>(lit * 0.8));
        c = over(c, rgbHex(0xE88BD0), 0.18 * (0.5 + 0.5 * std::sin(dy * 0.09 + dx * 0.02 + std::sin(dx * 0.03) * 2)));
        return c;
    });
    drawIsland(img, 250, 520, 330);
    drawSaucer(img, 150, 330, 130, -0.18, false);
    drawSaucer(img, 420, 395, 92, 0.22, true);
    drawSaucer(img, 900, 470, 110, 0.12, false);
    const Image title = titleArt(titleMask);
    img.draw(title, (img.width() - title.width()) / 2, 48);
    return img;
}

Image icon(int size) {
    // Drawn once large, then filtered down, so every size is the same picture.
    const int big = 512;
    Image img(big, big, Rgba{0, 0, 0, 0});
    // A rounded square of night sky.
    Image sky512(big, big);
    sky(sky512, 99, 120, false);
    shade(img, 0, 0, big - 1, big - 1, [&](double x, double y, float& a) {
        const double r = 90, m = 8;
        const double qx = std::max(0.0, std::fabs(x - big / 2.0) - (big / 2.0 - m - r));
        const double qy = std::max(0.0, std::fabs(y - big / 2.0) - (big / 2.0 - m - r));
        a = static_cast<float>(smooth(r + 1, r - 1, std::sqrt(qx * qx + qy * qy)));
        Rgba c = sky512.at(static_cast<int>(x) % big, static_cast<int>(y) % big);
        return mix(c, rgbHex(0x3A1A5E), static_cast<float>(0.3 * y / big));
    });
    drawSaucer(img, big / 2.0, big * 0.38, big * 0.78, -0.12, true);
    return img.resized(size, size);
}

}  // namespace pictures
