#ifndef VELMORAK_TOOLS_RVCONVERT_POSESAMPLER_H
#define VELMORAK_TOOLS_RVCONVERT_POSESAMPLER_H

// The pose of a whole node tree at any moment of one animation clip.
//
// The tree is given flattened, parents before children. A clip's channels are
// copied, checked (finite values, at least one key) and sorted by time once;
// sampling then interpolates each animated node's position and scale linearly
// and its rotation spherically, holds the first and last keys outside their
// range, and leaves nodes without a channel at their rest transform. Global
// transforms are in assimp's column-vector convention (parent * local).

#include <string>
#include <utility>
#include <vector>

#include <assimp/anim.h>
#include <assimp/matrix4x4.h>
#include <assimp/scene.h>

namespace rvconvert {

class PoseSampler {
public:
    // nodes[i] has parent nodes[parents[i]], parents[i] < i, or -1 for the top.
    PoseSampler(std::vector<const aiNode*> nodes, std::vector<int> parents);

    // The global transforms of the rest pose (the nodes' own transforms).
    std::vector<aiMatrix4x4> restGlobals() const;

    // Takes the channels of a clip. Throws std::runtime_error for a channel
    // with broken keys; channels of nodes not in the tree are skipped and
    // named in warnings.
    void setClip(const aiAnimation& clip, std::vector<std::string>& warnings);
    // First and last key time of the clip, in ticks; equal when it has one pose.
    double startTicks() const { return _start; }
    double endTicks() const { return _end; }

    // The global transforms of every node at the given time (ticks).
    std::vector<aiMatrix4x4> sample(double ticks) const;

private:
    template <class Value>
    using Keys = std::vector<std::pair<double, Value>>;
    struct Channel {
        Keys<aiVector3D> positions;
        Keys<aiQuaternion> rotations;
        Keys<aiVector3D> scalings;
    };

    std::vector<const aiNode*> _nodes;
    std::vector<int> _parents;
    std::vector<int> _channelOfNode;  // index into _channels, or -1
    std::vector<Channel> _channels;
    double _start = 0, _end = 0;
};

}  // namespace rvconvert

#endif
