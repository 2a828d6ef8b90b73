#ifndef VELMORAK_ASSETGEN_ARENA_H
#define VELMORAK_ASSETGEN_ARENA_H

// The arena: a scoop of chocolate ice cream, flat on top at y = 0 out to a
// radius of 7 (the actors keep within 6.5), with strawberry sauce running
// over the rim in drips, sprinkles on top, and a waffle cone underneath
// tapering to a point far below.

#include "tools/assetgen/ModelAssets.h"

namespace arena {

constexpr double kTopRadius = 7.0;

ModelAssets build();

}  // namespace arena

#endif
