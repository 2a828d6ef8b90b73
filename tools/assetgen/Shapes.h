#ifndef VELMORAK_ASSETGEN_SHAPES_H
#define VELMORAK_ASSETGEN_SHAPES_H

// Tubes and ellipsoids, the shapes every model here is made of.
//
// A tube runs through a list of rings. Around each ring the point at angle
// phi is centre + A * rx * sin(phi) - B * rz * cos(phi), with t the tube's
// direction at the ring, B the reference direction made square to t and
// A = t x B. So lu = 0 (phi = 0) lies on the -B side, lu = 0.5 on the +B
// side: with B = +Z (the character's front), a tube's front is the middle of
// its texture region. A ring of radius 0 closes the tube there.

#include <vector>

#include "tools/assetgen/Atlas.h"
#include "tools/assetgen/MeshBuilder.h"

struct Ring {
    Vec3 centre;
    double rx = 0, rz = 0;  // radius across (A) and along the reference (B)
    double lv = 0;          // texture coordinate up the region
    Weights weights;
};

void addTube(MeshBuilder& mesh, const Atlas& atlas, const Region& region, const std::vector<Ring>& rings, int sides,
             Vec3 reference, Facing facing = {});

// Rings of an ellipsoid around centre whose axis (unit) runs from the first
// ring to the last; ra is the half length along it.
std::vector<Ring> ellipsoidRings(Vec3 centre, Vec3 axis, double ra, double rx, double rz, int count,
                                 const Weights& weights);

#endif
