#ifndef VELMORAK_ASSETGEN_MESHBUILDER_H
#define VELMORAK_ASSETGEN_MESHBUILDER_H

// Builds a mesh out of parts. A part is a grid of vertices (rows x columns)
// whose cells become two triangles each; cells whose corners meet in one
// point (the poles of a closed shape) lose their degenerate triangle. After
// a part is added its triangles are turned to face outwards and its normals
// are computed from the faces, smoothed over every vertex that shares a
// position within the part (so seams and poles shade smoothly, while two
// parts meeting at an edge keep a crease).
//
// Skinning weights are given per vertex as (bone, weight) pairs; the builder
// keeps the four largest, makes them sum to 1 and maps each bone to an
// influence slot of the mesh (slots in order of first use).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/rvformat/RvFormat.h"
#include "tools/assetgen/Vec3.h"

struct Influence {
    std::uint32_t bone = 0;
    double weight = 0;
};
using Weights = std::vector<Influence>;

struct GridVertex {
    Vec3 position;
    double u = 0, v = 0;
    Weights weights;
};

// How a part's triangles are turned: away from the part's own centre of
// vertices (right for closed, roughly convex parts), away from a given point
// inside, or towards a given direction (for flat parts).
struct Facing {
    enum Mode { AwayFromCentre, AwayFromPoint, TowardsDirection } mode = AwayFromCentre;
    Vec3 v;
};

class MeshBuilder {
public:
    static Facing awayFrom(Vec3 point) { return {Facing::AwayFromPoint, point}; }
    static Facing towards(Vec3 direction) { return {Facing::TowardsDirection, direction}; }

    // Starts a new surface with the given texture name; later parts go there.
    void beginSurface(const std::string& texture);

    // Adds a rows x cols grid; fn(i, j) gives vertex (i, j).
    void addGrid(int rows, int cols, const std::function<GridVertex(int, int)>& fn, Facing facing = Facing());
    // Adds loose triangles (corner triples of vertices, all in one part).
    void addTriangles(const std::vector<GridVertex>& vertices, const std::vector<std::uint32_t>& corners,
                      Facing facing);

    std::size_t triangleCount() const;
    std::size_t vertexCount() const;
    rvformat::MeshData build();

private:
    struct Vertex {
        Vec3 position;
        Vec3 normal;
        double u = 0, v = 0;
        Weights weights;
    };
    struct Surface {
        std::string texture;
        std::vector<Vertex> vertices;
        std::vector<std::uint32_t> triangles;  // corner triples
    };

    void finishPart(std::size_t firstVertex, std::size_t firstCorner, Facing facing);
    std::uint32_t slotOf(std::uint32_t bone);

    std::vector<Surface> _surfaces;
    std::vector<std::uint32_t> _influences;
    std::map<std::uint32_t, std::uint32_t> _slots;
};

// Weights for a point along a chain of bones: bone k covers the stretch
// from joints[k] to joints[k + 1] (given as distances along the chain);
// within blend of an inner joint the two bones share the point, half and
// half at the joint itself.
Weights chainWeights(const std::vector<std::uint32_t>& bones, const std::vector<double>& joints, double s,
                     double blend);

#endif
