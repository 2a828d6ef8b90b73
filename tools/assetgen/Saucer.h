#ifndef VELMORAK_ASSETGEN_SAUCER_H
#define VELMORAK_ASSETGEN_SAUCER_H

// The flying saucer: a lens-shaped hull 2 units across, centred on the
// origin with its rim at y = 0, a glass dome on top, a ring of lamps round
// the rim and a glowing emitter underneath (where the beam comes out). The
// game spins it about Y, so it is the same all round apart from its lamps.

#include "tools/assetgen/ModelAssets.h"

namespace saucer {

ModelAssets build();

}  // namespace saucer

#endif
