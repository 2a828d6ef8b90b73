/*
 * Places the parts of a mesh in one shared picture: paint() and v() both turn lv upside down, so a
 * colour computed for some lv lies where v() of that lv points.
 */
#include "tools/assetgen/Atlas.h"

Atlas::Atlas(int width, int height, Rgba fill) : _image(width, height, fill) {}

double Atlas::u(const Region& r, double lu) const {
    // Half a texel in from the region's edge, so filtering does not reach
    // into the neighbouring region.
    const double x0 = r.x + 0.5, x1 = r.x + r.w - 0.5;
    return (x0 + (x1 - x0) * lu) / _image.width();
}

double Atlas::v(const Region& r, double lv) const {
    const double yTop = r.y + 0.5, yBottom = r.y + r.h - 0.5;
    // lv = 1 lands on the centre of the region's top row: y = 0 in a picture 512 high gives 1 -
    // 0.5 / 512.
    const double y = yBottom + (yTop - yBottom) * lv;
    return 1.0 - y / _image.height();
}

void Atlas::paint(const Region& r, const std::function<Rgba(double, double)>& fn) {
    // The centres of a pixel's four quarters.
    static const double offsets[4][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            Rgba sum{0, 0, 0, 0};
            for (const auto& o : offsets) {
                const double lu = (x + o[0]) / r.w;
                const double lv = 1.0 - (y + o[1]) / r.h;
                const Rgba c = fn(lu, lv);
                sum.r += c.r / 4;
                sum.g += c.g / 4;
                sum.b += c.b / 4;
                sum.a += c.a / 4;
            }
            _image.at(r.x + x, r.y + y) = sum;
        }
}
