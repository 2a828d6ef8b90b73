#ifndef VELMORAK_ASSETGEN_PICTURES_H
#define VELMORAK_ASSETGEN_PICTURES_H

// The game's flat pictures: the starfield backdrop, the beam pattern, the
// title screen and the application icon.

#include "tools/assetgen/Image.h"

namespace pictures {

// A starfield 512 x 256 that tiles seamlessly in both directions.
Image space();
// The beam pattern, white with the pattern in alpha, tiling along t.
Image beam();
// The 1024 x 768 title picture; titleMask holds the lettering of the name
// (white, coverage in alpha). The middle of the right half stays calm for
// the menu entries.
Image menuBackground(const Image& titleMask);
// The application icon at size x size pixels.
Image icon(int size);

}  // namespace pictures

#endif
