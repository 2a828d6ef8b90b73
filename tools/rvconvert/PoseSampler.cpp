/*
 * Turns a node tree and an animation clip into global matrices, one for each node. Setting a clip
 * copies its key tracks in time order and ties channels to nodes by name; sampling then evaluates
 * those tracks at a time and multiplies the results down the tree. The matrices are built in one
 * pass over the node list, so a parent must stand before its children. Until a clip is set,
 * sampling gives the rest pose.
 */
#include "tools/rvconvert/PoseSampler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace rvconvert {

namespace {

bool finite(const aiVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const aiQuaternion& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// Checks each key before sorting, since a NaN time would leave the sort without a valid order. The
// sort is stable, so keys with equal times stay in the order the clip lists them.
template <class Key, class Value>
void copyKeys(const Key* keys, unsigned count, std::vector<std::pair<double, Value>>& out,
              const std::string& what) {
    if (count > 0 && !keys) throw std::runtime_error(what + " lists keys it does not hold");
    out.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        if (!std::isfinite(keys[i].mTime) || !finite(keys[i].mValue))
            throw std::runtime_error(what + " has a key that is not a finite number");
        out.emplace_back(keys[i].mTime, keys[i].mValue);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

aiVector3D blend(const aiVector3D& a, const aiVector3D& b, float t) { return a + (b - a) * t; }

// Interpolate is a spherical blend that takes the shorter way round. Normalizing the result keeps
// rounding from entering the matrix as scaling.
aiQuaternion blend(const aiQuaternion& a, const aiQuaternion& b, float t) {
    aiQuaternion out;
    aiQuaternion::Interpolate(out, a, b, t);
    return out.Normalize();
}

// The value of a key track at a time: held outside its range, interpolated inside.
template <class Value>
Value at(const std::vector<std::pair<double, Value>>& keys, double time) {
    // The track must not be empty. These two returns also guarantee that the search below finds a
    // key on either side of the time.
    if (time <= keys.front().first) return keys.front().second;
    if (time >= keys.back().first) return keys.back().second;
    // Finds the first key later than the time. With keys at 0, 10, 10 and 20, time 15 blends the
    // second key at 10 with the one at 20 at t = 0.5; time 10 gives t = 0, so the later of the two
    // equal keys wins.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](double t, const auto& key) { return t < key.first; });
    auto prev = next - 1;
    const double span = next->first - prev->first;
    const float t = span > 0 ? static_cast<float>((time - prev->first) / span) : 0.0f;
    return blend(prev->second, next->second, t);
}

}  // namespace

// A negative parent marks a root, and -1 in _channelOfNode a node without a channel.
PoseSampler::PoseSampler(std::vector<const aiNode*> nodes, std::vector<int> parents)
    : _nodes(std::move(nodes)), _parents(std::move(parents)), _channelOfNode(_nodes.size(), -1) {}

std::vector<aiMatrix4x4> PoseSampler::restGlobals() const {
    std::vector<aiMatrix4x4> globals(_nodes.size());
    for (std::size_t i = 0; i < _nodes.size(); ++i) {
        globals[i] = _nodes[i]->mTransformation;
        if (_parents[i] >= 0) globals[i] = globals[_parents[i]] * globals[i];
    }
    return globals;
}

void PoseSampler::setClip(const aiAnimation& clip, std::vector<std::string>& warnings) {
    _channels.clear();
    std::fill(_channelOfNode.begin(), _channelOfNode.end(), -1);
    std::unordered_map<std::string, int> nodeByName;
    // emplace keeps the first entry, so when nodes share a name the channel drives the earliest
    // one.
    for (std::size_t i = 0; i < _nodes.size(); ++i) nodeByName.emplace(_nodes[i]->mName.C_Str(), static_cast<int>(i));

    const std::string clipName = clip.mName.C_Str();
    if (clip.mNumChannels > 0 && !clip.mChannels)
        throw std::runtime_error("clip '" + clipName + "' lists channels it does not hold");
    bool any = false;
    for (unsigned c = 0; c < clip.mNumChannels; ++c) {
        const aiNodeAnim* source = clip.mChannels[c];
        if (!source) throw std::runtime_error("clip '" + clipName + "' has an empty channel");
        const std::string nodeName = source->mNodeName.C_Str();
        const std::string what = "clip '" + clipName + "', channel of node '" + nodeName + "',";
        Channel channel;
        copyKeys(source->mPositionKeys, source->mNumPositionKeys, channel.positions, what);
        copyKeys(source->mRotationKeys, source->mNumRotationKeys, channel.rotations, what);
        copyKeys(source->mScalingKeys, source->mNumScalingKeys, channel.scalings, what);
        // The keys were copied and checked before this lookup, so a broken key stops the clip even
        // in a channel that would be ignored.
        auto found = nodeByName.find(nodeName);
        if (found == nodeByName.end()) {
            warnings.push_back(what + " animates a node that is not in the model; it is ignored");
            continue;
        }
        if (_channelOfNode[found->second] >= 0) {
            warnings.push_back(what + " animates the node a second time; the first channel is used");
            continue;
        }
        // Widens the clip's range over the tracks of used channels only: positions from 5 to 20
        // and rotations from 0 to 12 give 0 to 20. Rotations follow separately because their
        // tracks have another type.
        for (const auto* track : {&channel.positions, &channel.scalings}) {
            if (track->empty()) continue;
            _start = any ? std::min(_start, track->front().first) : track->front().first;
            _end = any ? std::max(_end, track->back().first) : track->back().first;
            any = true;
        }
        if (!channel.rotations.empty()) {
            _start = any ? std::min(_start, channel.rotations.front().first) : channel.rotations.front().first;
            _end = any ? std::max(_end, channel.rotations.back().first) : channel.rotations.back().first;
            any = true;
        }
        _channelOfNode[found->second] = static_cast<int>(_channels.size());
        _channels.push_back(std::move(channel));
    }
    // Also reached when the only channels with keys were ignored above, as those do not count
    // towards the range.
    if (!any) throw std::runtime_error("clip '" + clipName + "' has no keys");
}

std::vector<aiMatrix4x4> PoseSampler::sample(double ticks) const {
    std::vector<aiMatrix4x4> globals(_nodes.size());
    for (std::size_t i = 0; i < _nodes.size(); ++i) {
        aiMatrix4x4 local = _nodes[i]->mTransformation;
        // A node without a channel keeps its matrix untouched, while an animated one is taken
        // apart and rebuilt. A part with no keys keeps its rest value: a channel with only
        // rotations leaves the node's position and scaling as they were.
        if (_channelOfNode[i] >= 0) {
            const Channel& ch = _channels[_channelOfNode[i]];
            aiVector3D scaling, position;
            aiQuaternion rotation;
            local.Decompose(scaling, rotation, position);
            if (!ch.positions.empty()) position = at(ch.positions, ticks);
            if (!ch.rotations.empty()) rotation = at(ch.rotations, ticks);
            if (!ch.scalings.empty()) scaling = at(ch.scalings, ticks);
            local = aiMatrix4x4(scaling, rotation.Normalize(), position);
        }
        globals[i] = _parents[i] >= 0 ? globals[_parents[i]] * local : local;
    }
    return globals;
}

}  // namespace rvconvert
