#include "tools/rvconvert/SceneConverter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "tools/rvconvert/CommandLine.h"
#include "tools/rvconvert/PoseSampler.h"

namespace rvconvert {

namespace {

constexpr unsigned kMaxDepth = 1000;          // deeper trees are broken, not characters
constexpr double kMaxClipSeconds = 600.0;     // ten minutes of one loop is surely a broken file
constexpr unsigned kMaxWeightsPerVertex = 4;

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

bool finite(const aiVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool finite(const aiMatrix4x4& m) {
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            if (!std::isfinite(m[r][c])) return false;
    return true;
}

std::string nameOf(const aiMesh& mesh, unsigned index) {
    return mesh.mName.length > 0 ? "mesh '" + std::string(mesh.mName.C_Str()) + "'"
                                 : "mesh " + std::to_string(index);
}

// The node tree, flattened in depth-first order: parents before children.
struct FlatTree {
    std::vector<const aiNode*> nodes;
    std::vector<int> parents;
    std::vector<unsigned> depths;
};

FlatTree flatten(const aiScene& scene) {
    if (!scene.mRootNode) fail("the model has no node tree");
    FlatTree tree;
    std::unordered_map<const aiNode*, int> seen;
    struct Pending { const aiNode* node; int parent; unsigned depth; };
    std::vector<Pending> stack{{scene.mRootNode, -1, 0}};
    while (!stack.empty()) {
        Pending p = stack.back();
        stack.pop_back();
        if (!seen.emplace(p.node, static_cast<int>(tree.nodes.size())).second)
            fail("node '" + std::string(p.node->mName.C_Str()) + "' appears twice in the node tree");
        if (p.depth > kMaxDepth) fail("the node tree is deeper than " + std::to_string(kMaxDepth) + " levels");
        if (!finite(p.node->mTransformation))
            fail("node '" + std::string(p.node->mName.C_Str()) + "' has a transform that is not finite");
        if (p.node->mNumChildren > 0 && !p.node->mChildren)
            fail("node '" + std::string(p.node->mName.C_Str()) + "' lists children it does not hold");
        if (p.node->mNumMeshes > 0 && !p.node->mMeshes)
            fail("node '" + std::string(p.node->mName.C_Str()) + "' lists meshes it does not hold");
        for (unsigned m = 0; m < p.node->mNumMeshes; ++m)
            if (p.node->mMeshes[m] >= scene.mNumMeshes)
                fail("node '" + std::string(p.node->mName.C_Str()) + "' places mesh " +
                     std::to_string(p.node->mMeshes[m]) + " of " + std::to_string(scene.mNumMeshes));
        const int self = static_cast<int>(tree.nodes.size());
        tree.nodes.push_back(p.node);
        tree.parents.push_back(p.parent);
        tree.depths.push_back(p.depth);
        for (unsigned c = p.node->mNumChildren; c-- > 0;) {
            if (!p.node->mChildren[c])
                fail("node '" + std::string(p.node->mName.C_Str()) + "' has an empty child");
            stack.push_back({p.node->mChildren[c], self, p.depth + 1});
        }
    }
    return tree;
}

void checkMesh(const aiScene& scene, const aiMesh& mesh, unsigned index) {
    const std::string name = nameOf(mesh, index);
    if (mesh.mNumVertices > 0 && !mesh.mVertices) fail(name + " lists vertices it does not hold");
    if (mesh.mNumFaces > 0 && !mesh.mFaces) fail(name + " lists faces it does not hold");
    if (scene.mNumMaterials > 0 && mesh.mMaterialIndex >= scene.mNumMaterials)
        fail(name + " uses material " + std::to_string(mesh.mMaterialIndex) + " of " +
             std::to_string(scene.mNumMaterials));
    for (unsigned v = 0; v < mesh.mNumVertices; ++v)
        if (!finite(mesh.mVertices[v])) fail(name + " has a vertex position that is not finite");
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices > 0 && !face.mIndices) fail(name + " lists face corners it does not hold");
        for (unsigned i = 0; i < face.mNumIndices; ++i)
            if (face.mIndices[i] >= mesh.mNumVertices)
                fail(name + " has a face corner " + std::to_string(face.mIndices[i]) + " past its " +
                     std::to_string(mesh.mNumVertices) + " vertices");
    }
    if (mesh.mNumBones > 0 && !mesh.mBones) fail(name + " lists bones it does not hold");
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
        const aiBone* bone = mesh.mBones[b];
        if (!bone) fail(name + " has an empty bone");
        const std::string boneName = "bone '" + std::string(bone->mName.C_Str()) + "' of " + name;
        if (bone->mNumWeights > 0 && !bone->mWeights) fail(boneName + " lists weights it does not hold");
        if (!finite(bone->mOffsetMatrix)) fail(boneName + " has a bind matrix that is not finite");
        for (unsigned w = 0; w < bone->mNumWeights; ++w) {
            if (bone->mWeights[w].mVertexId >= mesh.mNumVertices)
                fail(boneName + " weighs vertex " + std::to_string(bone->mWeights[w].mVertexId) + " past its " +
                     std::to_string(mesh.mNumVertices) + " vertices");
        }
    }
}

void checkScene(const aiScene& scene) {
    if (scene.mNumMeshes > 0 && !scene.mMeshes) fail("the model lists meshes it does not hold");
    if (scene.mNumMaterials > 0 && !scene.mMaterials) fail("the model lists materials it does not hold");
    if (scene.mNumAnimations > 0 && !scene.mAnimations) fail("the model lists clips it does not hold");
    if (scene.mNumTextures > 0 && !scene.mTextures) fail("the model lists images it does not hold");
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        if (!scene.mMeshes[m]) fail("mesh " + std::to_string(m) + " is empty");
        checkMesh(scene, *scene.mMeshes[m], m);
    }
    for (unsigned m = 0; m < scene.mNumMaterials; ++m)
        if (!scene.mMaterials[m]) fail("material " + std::to_string(m) + " is empty");
    for (unsigned a = 0; a < scene.mNumAnimations; ++a)
        if (!scene.mAnimations[a]) fail("clip " + std::to_string(a) + " is empty");
    for (unsigned t = 0; t < scene.mNumTextures; ++t) {
        const aiTexture* tex = scene.mTextures[t];
        if (!tex || !tex->pcData) fail("embedded image " + std::to_string(t) + " holds no data");
    }
}

double ticksPerSecond(const aiAnimation& clip) {
    // assimp's convention: 0 ticks per second means "not given", taken as 25.
    return std::isfinite(clip.mTicksPerSecond) && clip.mTicksPerSecond > 0 ? clip.mTicksPerSecond : 25.0;
}

aiVector3D axisVector(Axis axis) {
    switch (axis) {
        case Axis::PosX: return {1, 0, 0};
        case Axis::NegX: return {-1, 0, 0};
        case Axis::PosY: return {0, 1, 0};
        case Axis::NegY: return {0, -1, 0};
        case Axis::PosZ: return {0, 0, 1};
        case Axis::NegZ: return {0, 0, -1};
    }
    return {0, 1, 0};
}

// The rotation that takes the source's up axis to +Y and its facing axis to +Z.
aiMatrix4x4 orientation(Axis up, Axis facing) {
    const aiVector3D u = axisVector(up), f = axisVector(facing);
    const aiVector3D s = u ^ f;  // cross product: the source's +X after the turn
    return aiMatrix4x4(s.x, s.y, s.z, 0, u.x, u.y, u.z, 0, f.x, f.y, f.z, 0, 0, 0, 0, 1);
}

// A column-vector matrix as the game's row-vector matrix (its transpose),
// with column 3 exactly (0, 0, 0, 1).
rvformat::Matrix16 toGame(const aiMatrix4x4& m) {
    rvformat::Matrix16 out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) out[r * 4 + c] = m[c][r];
    out[15] = 1.0f;
    return out;
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string fileSafe(std::string name) {
    for (char& ch : name) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                        ch == '_' || ch == '-' || ch == '.';
        if (!ok) ch = '_';
    }
    return name;
}

// Names of the textures that the materials use, and where their images are.
class TextureTable {
public:
    TextureTable(const aiScene& scene, std::string stem) : _scene(scene), _stem(std::move(stem)) {}

    // The texture name for a material's base colour image, "" for none.
    std::string forMaterial(unsigned materialIndex, std::vector<std::string>& warnings) {
        if (materialIndex >= _scene.mNumMaterials) return "";
        const aiMaterial& material = *_scene.mMaterials[materialIndex];
        aiString path;
        if (material.GetTexture(aiTextureType_DIFFUSE, 0, &path) != AI_SUCCESS &&
            material.GetTexture(aiTextureType_BASE_COLOR, 0, &path) != AI_SUCCESS) {
            return "";  // drawn in its colour
        }
        const std::string source = path.C_Str();
        auto known = _byPath.find(source);
        if (known != _byPath.end()) return known->second;

        TextureSource texture;
        int embedded = -1;
        if (!source.empty() && source[0] == '*') {
            char* end = nullptr;
            const long index = std::strtol(source.c_str() + 1, &end, 10);
            if (end && *end == '\0' && index >= 0 && index < static_cast<long>(_scene.mNumTextures))
                embedded = static_cast<int>(index);
            else
                fail("a material names embedded image " + source + " of " + std::to_string(_scene.mNumTextures));
        } else {
            for (unsigned t = 0; t < _scene.mNumTextures; ++t)
                if (baseName(_scene.mTextures[t]->mFilename.C_Str()) == baseName(source) && !baseName(source).empty())
                    embedded = static_cast<int>(t);
        }

        std::string name;
        if (embedded >= 0) {
            const aiTexture& tex = *_scene.mTextures[embedded];
            std::string ext = tex.mHeight > 0 ? "tga" : fileSafe(tex.achFormatHint);
            if (ext.empty() || ext.find('.') != std::string::npos) ext = "img";
            if (ext == "jpeg") ext = "jpg";
            name = fileSafe(_stem) + "_" + std::to_string(embedded) + "." + ext;
            texture.embedded = embedded;
        } else {
            name = fileSafe(baseName(source));
            if (name.empty()) {
                warnings.push_back("texture '" + source + "' has no file name; its surface is drawn in its colour");
                return "";
            }
            texture.path = source;
        }
        // Two images with one base name would overwrite each other in images/.
        const std::string stem = name.substr(0, name.rfind('.'));
        const std::string ext = name.rfind('.') == std::string::npos ? "" : name.substr(name.rfind('.'));
        for (unsigned n = 2; taken(name); ++n) name = stem + "_" + std::to_string(n) + ext;
        texture.name = name;
        _textures.push_back(texture);
        _byPath.emplace(source, name);
        return name;
    }

    const std::vector<TextureSource>& textures() const { return _textures; }

private:
    bool taken(const std::string& name) const {
        for (const TextureSource& t : _textures)
            if (t.name == name) return true;
        return false;
    }

    const aiScene& _scene;
    std::string _stem;
    std::map<std::string, std::string> _byPath;
    std::vector<TextureSource> _textures;
};

struct Instance {
    unsigned mesh;
    int node;  // flat index
};

// A vertex's few weights, kept in place: a model has hundreds of thousands.
template <class Entry>
struct WeightList {
    Entry entries[kMaxWeightsPerVertex];
    unsigned count = 0;

    bool empty() const { return count == 0; }
    void push_back(const Entry& entry) { entries[count++] = entry; }  // at most kMaxWeightsPerVertex
    const Entry* begin() const { return entries; }
    const Entry* end() const { return entries + count; }
};

// A vertex's weights before the bones are numbered: by skeleton node.
struct NodeWeight {
    int node;
    float weight;
};
using NodeWeights = WeightList<NodeWeight>;

// A vertex's weights by bone index, as the mesh stores them.
struct BoneWeight {
    unsigned bone;
    float weight;
};
using BoneWeights = WeightList<BoneWeight>;

// What the steps of one conversion share.
struct Conversion {
    Conversion(const aiScene& s, const ConvertOptions& o)
        : scene(s), options(o), tree(flatten(s)), sampler(tree.nodes, tree.parents), rest(sampler.restGlobals()) {}

    const aiScene& scene;
    const ConvertOptions& options;
    const FlatTree tree;
    PoseSampler sampler;
    const std::vector<aiMatrix4x4> rest;  // global rest transform of each node
    std::unordered_map<std::string, int> nodeByName;
    std::vector<Instance> instances;      // every (node, mesh) pair with at least one polygon

    // The skeleton, by node: the nodes that skin, their common ancestor
    // (root) and everything between; the bind pose of each skinning node.
    std::vector<bool> inSkeleton;
    std::vector<bool> hasBind;
    std::vector<aiMatrix4x4> bindInverse;  // model space at bind -> bone space
    int root = -1;

    aiMatrix4x4 toModel, fromModel;  // source space to the game's and back

    std::vector<std::vector<NodeWeights>> weights;  // per instance, per vertex
    std::vector<bool> used;                         // nodes that carry weight

    std::vector<int> boneOfNode;  // bone index of each node, or -1
    std::vector<int> boneNodes;   // node of each bone; -1 for the fixed root
    std::vector<std::vector<BoneWeights>> surfaceWeights;  // per surface, per vertex

    ConvertedModel model;

    // The skeleton node that rigidly carries things placed at a node.
    int carrier(int node) const {
        for (int n = node; n >= 0; n = tree.parents[n])
            if (inSkeleton[n]) return n;
        return root;
    }
};

// A material's base colour (glTF's base colour factor, else the diffuse
// colour), white when it gives none.
Colour colourOf(const aiScene& scene, unsigned materialIndex) {
    Colour out;
    if (materialIndex >= scene.mNumMaterials) return out;
    const aiMaterial& material = *scene.mMaterials[materialIndex];
    aiColor4D colour;
    if (material.Get(AI_MATKEY_BASE_COLOR, colour) != AI_SUCCESS &&
        material.Get(AI_MATKEY_COLOR_DIFFUSE, colour) != AI_SUCCESS)
        return out;
    auto channel = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) * 255.0f : 255.0f));
    };
    out.r = channel(colour.r), out.g = channel(colour.g), out.b = channel(colour.b);
    return out;
}

// Which clips to write and under what names.
std::vector<std::pair<unsigned, std::string>> chooseClips(const aiScene& scene, const ConvertOptions& options) {
    std::vector<std::pair<unsigned, std::string>> chosen;
    if (options.clips.empty()) {
        for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
            std::string name = SceneConverter::defaultClipName(scene.mAnimations[a]->mName.C_Str(), a);
            const std::string base = name;
            for (unsigned n = 2;; ++n) {
                bool clash = false;
                for (const auto& c : chosen) clash = clash || c.second == name;
                if (!clash) break;
                name = base + "_" + std::to_string(n);
            }
            chosen.emplace_back(a, name);
        }
        return chosen;
    }
    // Clips are chosen by their number in --list (a source of digits only)
    // or by name: the whole name, else the part after Blender's '|', else
    // the name it is written under by default ("clip0" for an unnamed one).
    std::string names;
    for (unsigned a = 0; a < scene.mNumAnimations; ++a)
        names += std::string(a ? ", " : "") + std::to_string(a) + " '" + scene.mAnimations[a]->mName.C_Str() + "'";
    const std::string known = names.empty() ? std::string("the model has no clips") : "the model's clips are " + names;
    for (const ClipChoice& choice : options.clips) {
        int found = -1;
        if (choice.source.find_first_not_of("0123456789") == std::string::npos) {
            if (choice.source.size() <= 9 && std::stoul(choice.source) < scene.mNumAnimations)
                found = static_cast<int>(std::stoul(choice.source));
            else
                fail("no clip number " + choice.source + "; " + known);
        }
        for (unsigned a = 0; a < scene.mNumAnimations && found < 0; ++a)
            if (choice.source == scene.mAnimations[a]->mName.C_Str()) found = static_cast<int>(a);
        for (unsigned a = 0; a < scene.mNumAnimations && found < 0; ++a) {
            const std::string full = scene.mAnimations[a]->mName.C_Str();
            const std::size_t bar = full.rfind('|');
            if (bar != std::string::npos && full.substr(bar + 1) == choice.source) found = static_cast<int>(a);
        }
        for (unsigned a = 0; a < scene.mNumAnimations && found < 0; ++a)
            if (choice.source == SceneConverter::defaultClipName(scene.mAnimations[a]->mName.C_Str(), a))
                found = static_cast<int>(a);
        if (found < 0) fail("no clip named '" + choice.source + "'; " + known);
        const unsigned index = static_cast<unsigned>(found);
        const std::string target = choice.target.empty()
                                       ? SceneConverter::defaultClipName(scene.mAnimations[index]->mName.C_Str(), index)
                                       : choice.target;
        for (const auto& c : chosen)
            if (c.second == target) fail("two clips would be written as '" + target + "'; give one another name");
        chosen.emplace_back(index, target);
    }
    return chosen;
}

}  // namespace

std::string SceneConverter::defaultClipName(const std::string& name, unsigned index) {
    const std::size_t bar = name.rfind('|');
    std::string shortName = fileSafe(bar == std::string::npos ? name : name.substr(bar + 1));
    if (!CommandLine::isFileSafeName(shortName)) shortName = "clip" + std::to_string(index);
    return shortName;
}

unsigned SceneConverter::keyframeCount(double seconds) {
    return static_cast<unsigned>(std::lround(seconds * kKeyframesPerSecond)) + 1;
}

std::vector<ClipInfo> SceneConverter::listClips(const aiScene& scene) {
    checkScene(scene);
    FlatTree tree = flatten(scene);
    PoseSampler sampler(tree.nodes, tree.parents);
    std::vector<ClipInfo> clips;
    for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
        const aiAnimation& clip = *scene.mAnimations[a];
        std::vector<std::string> ignored;
        ClipInfo info;
        info.name = clip.mName.C_Str();
        info.channels = clip.mNumChannels;
        try {
            sampler.setClip(clip, ignored);
            info.seconds = (sampler.endTicks() - sampler.startTicks()) / ticksPerSecond(clip);
            info.keyframes = info.seconds <= kMaxClipSeconds ? keyframeCount(info.seconds) : 0;
        } catch (const std::runtime_error&) {
            info.keyframes = 0;  // listed, but it cannot be converted
        }
        clips.push_back(info);
    }
    return clips;
}

namespace {

// Step 2: the meshes' instances, and whether the model is skinned.
void findInstances(Conversion& c) {
    const aiScene& scene = c.scene;
    std::vector<bool> placed(scene.mNumMeshes, false);
    for (std::size_t n = 0; n < c.tree.nodes.size(); ++n) {
        for (unsigned m = 0; m < c.tree.nodes[n]->mNumMeshes; ++m) {
            const unsigned mesh = c.tree.nodes[n]->mMeshes[m];
            placed[mesh] = true;
            bool polygons = false;
            for (unsigned f = 0; f < scene.mMeshes[mesh]->mNumFaces && !polygons; ++f)
                polygons = scene.mMeshes[mesh]->mFaces[f].mNumIndices >= 3;
            if (polygons) c.instances.push_back({mesh, static_cast<int>(n)});
        }
    }
    for (unsigned m = 0; m < scene.mNumMeshes; ++m)
        if (!placed[m])
            c.model.warnings.push_back(nameOf(*scene.mMeshes[m], m) + " is not placed in the scene; it is left out");
    if (c.instances.empty()) fail("the model has no polygons");

    bool hasBones = false;
    for (const Instance& i : c.instances) hasBones = hasBones || scene.mMeshes[i.mesh]->mNumBones > 0;
    c.model.skinned = hasBones && !c.options.staticModel;
    if (!c.model.skinned && !c.options.clips.empty())
        fail(std::string("clips cannot be converted for a ") +
             (c.options.staticModel ? "static model" : "model without a skin"));
    if (!c.model.skinned && scene.mNumAnimations > 0)
        c.model.warnings.push_back(
            std::string(c.options.staticModel ? "a static model was asked for" : "the model has no skin") +
            ": written as a static mesh, its " + std::to_string(scene.mNumAnimations) +
            " clip(s) are not converted");

    for (std::size_t n = 0; n < c.tree.nodes.size(); ++n)
        c.nodeByName.emplace(c.tree.nodes[n]->mName.C_Str(), static_cast<int>(n));
}

// Step 3, first half: the nodes that skin, their common ancestor and
// everything between.
void findSkeleton(Conversion& c) {
    const std::size_t nodes = c.tree.nodes.size();
    c.inSkeleton.assign(nodes, false);
    c.hasBind.assign(nodes, false);
    c.bindInverse.assign(nodes, aiMatrix4x4());
    if (!c.model.skinned) return;
    std::vector<int> skinNodes;
    for (const Instance& inst : c.instances) {
        const aiMesh& mesh = *c.scene.mMeshes[inst.mesh];
        for (unsigned b = 0; b < mesh.mNumBones; ++b) {
            const aiBone& bone = *mesh.mBones[b];
            auto found = c.nodeByName.find(bone.mName.C_Str());
            if (found == c.nodeByName.end())
                fail("bone '" + std::string(bone.mName.C_Str()) + "' has no node in the model");
            const int node = found->second;
            if (c.hasBind[node]) continue;
            aiMatrix4x4 meshInverse = c.rest[inst.node];
            if (std::fabs(meshInverse.Determinant()) < 1e-12)
                fail("the node of " + nameOf(mesh, inst.mesh) + " has a degenerate transform");
            meshInverse.Inverse();
            c.bindInverse[node] = bone.mOffsetMatrix * meshInverse;
            if (std::fabs(c.bindInverse[node].Determinant()) < 1e-12)
                fail("bone '" + std::string(bone.mName.C_Str()) + "' has a degenerate bind matrix");
            c.hasBind[node] = true;
            skinNodes.push_back(node);
        }
    }
    const FlatTree& tree = c.tree;
    int root = skinNodes.front();
    for (int node : skinNodes) {
        int a = root, b = node;
        while (tree.depths[a] > tree.depths[b]) a = tree.parents[a];
        while (tree.depths[b] > tree.depths[a]) b = tree.parents[b];
        while (a != b) a = tree.parents[a], b = tree.parents[b];
        root = a;
    }
    c.root = root;
    c.inSkeleton[root] = true;
    for (int node : skinNodes)
        for (int n = node; n != root; n = tree.parents[n]) c.inSkeleton[n] = true;
}

// Step 4, first part: the turn and scale that take the source's space to the game's.
void placeInGameSpace(Conversion& c) {
    const aiMatrix4x4 turn = orientation(c.options.up, c.options.facing);
    double scale = c.options.scale;
    if (c.options.height > 0) {
        float low = 0, high = 0;
        bool any = false;
        for (const Instance& inst : c.instances) {
            const aiMesh& mesh = *c.scene.mMeshes[inst.mesh];
            const aiMatrix4x4 m = turn * c.rest[inst.node];
            for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
                const float y = (m * mesh.mVertices[v]).y;
                low = any ? std::min(low, y) : y;
                high = any ? std::max(high, y) : y;
                any = true;
            }
        }
        if (!(high - low > 1e-9f)) fail("the model has no height to scale to " + std::to_string(c.options.height));
        scale = c.options.height / (high - low);
    }
    aiMatrix4x4 scaling;
    aiMatrix4x4::Scaling(aiVector3D(static_cast<float>(scale)), scaling);
    c.toModel = scaling * turn;
    c.fromModel = c.toModel;
    c.fromModel.Inverse();
    c.model.scale = scale;
}

// A vertex's weights: one entry per node (a node named by two bones of one
// mesh has its weights added up), the four largest, summing to 1. False
// when nothing is left to weigh it. list is the vertex's weights as the
// file gives them, reordered on the way.
bool normaliseWeights(std::vector<NodeWeight>& list, NodeWeights& out, bool& trimmed) {
    if (list.size() > 1) std::sort(list.begin(), list.end(), [](const NodeWeight& a, const NodeWeight& b) {
        return a.node != b.node ? a.node < b.node : a.weight < b.weight;
    });
    std::size_t kept = 0;
    for (const NodeWeight& entry : list) {
        if (kept > 0 && list[kept - 1].node == entry.node) list[kept - 1].weight += entry.weight;
        else list[kept++] = entry;
    }
    list.resize(kept);
    // Largest first, ties in node order: an insertion sort, stable and
    // without the buffer std::stable_sort takes (lists are a few entries).
    for (std::size_t i = 1; i < list.size(); ++i)
        for (std::size_t j = i; j > 0 && list[j - 1].weight < list[j].weight; --j) std::swap(list[j - 1], list[j]);
    trimmed = list.size() > kMaxWeightsPerVertex;
    if (trimmed) list.resize(kMaxWeightsPerVertex);
    float sum = 0;
    for (const NodeWeight& entry : list) sum += entry.weight;
    out.count = 0;
    if (!(sum > 0) || !std::isfinite(sum)) return false;
    for (const NodeWeight& entry : list) out.push_back({entry.node, entry.weight / sum});
    return true;
}

// Step 4, second part: per-vertex weights by skeleton node, per instance.
void gatherWeights(Conversion& c) {
    c.weights.assign(c.instances.size(), {});
    c.used.assign(c.tree.nodes.size(), false);
    if (!c.model.skinned) return;
    unsigned trimmed = 0, unweighted = 0, notFinite = 0;
    std::vector<std::uint32_t> first;     // per vertex, where its weights start in given
    std::vector<NodeWeight> given, list;  // the mesh's weights by vertex; one vertex's
    for (std::size_t i = 0; i < c.instances.size(); ++i) {
        const aiMesh& mesh = *c.scene.mMeshes[c.instances[i].mesh];
        // The bones list their vertices; sorted into runs by vertex.
        first.assign(mesh.mNumVertices + 1, 0);
        for (unsigned b = 0; b < mesh.mNumBones; ++b) {
            const aiBone& bone = *mesh.mBones[b];
            for (unsigned w = 0; w < bone.mNumWeights; ++w) {
                const float weight = bone.mWeights[w].mWeight;
                if (!std::isfinite(weight)) ++notFinite;  // counts as 0, like a weight left out
                else if (weight > 0) ++first[bone.mWeights[w].mVertexId + 1];
            }
        }
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) first[v + 1] += first[v];
        given.resize(first[mesh.mNumVertices]);
        std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
        for (unsigned b = 0; b < mesh.mNumBones; ++b) {
            const aiBone& bone = *mesh.mBones[b];
            const int node = c.nodeByName.at(bone.mName.C_Str());
            for (unsigned w = 0; w < bone.mNumWeights; ++w) {
                const float weight = bone.mWeights[w].mWeight;
                if (std::isfinite(weight) && weight > 0) given[next[bone.mWeights[w].mVertexId]++] = {node, weight};
            }
        }

        std::vector<NodeWeights>& vertexWeights = c.weights[i];
        vertexWeights.resize(mesh.mNumVertices);
        const int fallback = c.carrier(c.instances[i].node);
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            list.assign(given.begin() + first[v], given.begin() + first[v + 1]);
            bool cut = false;
            if (!normaliseWeights(list, vertexWeights[v], cut)) {
                if (mesh.mNumBones > 0) ++unweighted;
                vertexWeights[v].push_back({fallback, 1.0f});
            }
            trimmed += cut ? 1 : 0;
            for (const NodeWeight& entry : vertexWeights[v]) c.used[entry.node] = true;
        }
    }
    if (notFinite)
        c.model.warnings.push_back(notFinite == 1 ? std::string("1 weight is not a finite number; it counts as 0")
                                                  : std::to_string(notFinite) +
                                                        " weights are not finite numbers; they count as 0");
    if (trimmed)
        c.model.warnings.push_back(std::to_string(trimmed) + " vertices had more than " +
                                   std::to_string(kMaxWeightsPerVertex) + " weights; the largest were kept");
    if (unweighted)
        c.model.warnings.push_back(std::to_string(unweighted) + " skinned vertices had no weight; they follow " +
                                   "the skeleton node above their mesh");
}

// Step 3, second half: bone indices in tree order; weightless bones merged
// when there are too many. The game takes bone 0's translation out of every
// bone of every keyframe: a root that carries weights (a hip, say) moves the
// mesh, so it gets a fixed bone in front of it that the game's root handling
// leaves alone. An unweighted root stays bone 0; its motion is the travel
// that the game removes.
void numberBones(Conversion& c) {
    c.boneOfNode.assign(c.tree.nodes.size(), -1);
    if (!c.model.skinned) return;
    const bool fixedRoot = c.used[c.root];
    if (fixedRoot) c.boneNodes.push_back(-1);
    std::vector<int> all;
    for (std::size_t n = 0; n < c.tree.nodes.size(); ++n)
        if (c.inSkeleton[n]) all.push_back(static_cast<int>(n));
    const std::size_t total = all.size() + (fixedRoot ? 1 : 0);
    if (total > kMaxBones) {
        unsigned weighted = 0;
        for (int n : all) weighted += c.used[n] ? 1 : 0;
        // The weighted bones and a root: the unweighted root node, or the
        // fixed bone in front of a weighted one.
        const unsigned kept = weighted + 1;
        if (kept > kMaxBones)
            fail("the skeleton needs " + std::to_string(kept) + " bones in the file (" + std::to_string(weighted) +
                 " that carry weights and " + (fixedRoot ? "a fixed root" : "the root") +
                 "); the game animates at most " + std::to_string(kMaxBones));
        for (int n : all)
            if (n == c.root || c.used[n]) c.boneNodes.push_back(n);
        c.model.warnings.push_back("the skeleton has " + std::to_string(total) + " bones; the " +
                                   std::to_string(total - c.boneNodes.size()) +
                                   " without weights were merged into their parents");
    } else {
        c.boneNodes.insert(c.boneNodes.end(), all.begin(), all.end());
    }
    for (std::size_t b = 0; b < c.boneNodes.size(); ++b) {
        const int node = c.boneNodes[b];
        if (node < 0) {
            c.model.boneNames.push_back("origin");
            continue;
        }
        c.boneOfNode[node] = static_cast<int>(b);
        c.model.boneNames.push_back(c.tree.nodes[node]->mName.C_Str());
        if (!c.hasBind[node]) {
            aiMatrix4x4 inverse = c.rest[node];
            if (std::fabs(inverse.Determinant()) < 1e-12)
                fail("node '" + c.model.boneNames.back() + "' has a degenerate transform");
            c.bindInverse[node] = inverse.Inverse();
        }
    }
}

// A vertex of a surface as bits: position, normal, texture coordinates and
// weights. Two corners with the same bits are one vertex.
using VertexKey = std::array<std::uint32_t, 9 + 2 * kMaxWeightsPerVertex>;

std::uint64_t hashOf(const VertexKey& key) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a over the words
    for (std::uint32_t word : key) h = (h ^ word) * 1099511628211ull;
    return h ^ (h >> 29);
}

VertexKey keyOf(const rvformat::MeshVertex& v, const BoneWeights& weights) {
    VertexKey key{};
    const float fields[8] = {v.x, v.y, v.z, v.a, v.b, v.c, v.u, v.v};
    std::memcpy(key.data(), fields, sizeof fields);
    key[8] = weights.count;
    for (unsigned k = 0; k < weights.count; ++k) {
        key[9 + 2 * k] = weights.entries[k].bone;
        std::memcpy(&key[10 + 2 * k], &weights.entries[k].weight, sizeof(float));
    }
    return key;
}

// The vertices of one surface by their bits, for joining identical ones: an
// open-addressing table of vertex indices (a model has hundreds of thousands
// of vertices; a node per entry would cost more than the rest of the step).
class VertexJoiner {
public:
    // The index of the vertex equal to (vertex, weights) among those added,
    // or the next index, which it then takes.
    std::uint32_t find(const VertexKey& key, const rvformat::MeshSurface& surface, const std::vector<BoneWeights>& weights) {
        if ((_count + 1) * 2 > _slots.size()) grow(surface, weights);
        const std::size_t mask = _slots.size() - 1;
        for (std::size_t at = hashOf(key) & mask;; at = (at + 1) & mask) {
            const std::uint32_t index = _slots[at];
            if (index == kEmpty) {
                _slots[at] = static_cast<std::uint32_t>(surface.vertices.size());
                ++_count;
                return _slots[at];
            }
            if (keyOf(surface.vertices[index], weights[index]) == key) return index;
        }
    }

private:
    static constexpr std::uint32_t kEmpty = ~0u;

    void grow(const rvformat::MeshSurface& surface, const std::vector<BoneWeights>& weights) {
        _slots.assign(std::max<std::size_t>(64, _slots.size() * 2), kEmpty);
        const std::size_t mask = _slots.size() - 1;
        for (std::uint32_t v = 0; v < surface.vertices.size(); ++v) {
            std::size_t at = hashOf(keyOf(surface.vertices[v], weights[v])) & mask;
            while (_slots[at] != kEmpty) at = (at + 1) & mask;
            _slots[at] = v;
        }
    }

    std::vector<std::uint32_t> _slots;
    std::size_t _count = 0;
};

// Step 4, third part: surfaces, one per material in order of first use.
// Formats that store every face corner apart (OBJ, FBX, COLLADA) give a
// vertex per corner; identical ones are joined here, in one pass, rather
// than by the importer, whose joining step takes minutes on a large skinned
// mesh.
void buildSurfaces(Conversion& c, const std::string& outputStem) {
    const aiScene& scene = c.scene;
    ConvertedModel& model = c.model;
    TextureTable textures(scene, outputStem);
    std::map<unsigned, std::size_t> surfaceOfMaterial;
    std::vector<VertexJoiner> joined;  // per surface
    for (std::size_t i = 0; i < c.instances.size(); ++i) {
        const Instance& inst = c.instances[i];
        const aiMesh& mesh = *scene.mMeshes[inst.mesh];
        const unsigned material = scene.mNumMaterials > 0 ? mesh.mMaterialIndex : ~0u;
        auto found = surfaceOfMaterial.find(material);
        if (found == surfaceOfMaterial.end()) {
            found = surfaceOfMaterial.emplace(material, model.mesh.surfaces.size()).first;
            model.mesh.surfaces.emplace_back();
            model.mesh.surfaces.back().texture = textures.forMaterial(material, model.warnings);
            model.surfaceColours.push_back(colourOf(scene, material));
            c.surfaceWeights.emplace_back();
        }
        rvformat::MeshSurface& surface = model.mesh.surfaces[found->second];
        std::vector<BoneWeights>& surfWeights = c.surfaceWeights[found->second];
        if (joined.size() <= found->second) joined.resize(found->second + 1);
        VertexJoiner& known = joined[found->second];
        std::vector<std::uint32_t> indexOf(mesh.mNumVertices);  // the surface's vertex for each of the mesh's
        // A mesh with a vertex per face corner, as those formats give it, is
        // joined; one whose faces share their vertices is indexed already.
        std::size_t corners = 0;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f)
            if (mesh.mFaces[f].mNumIndices >= 3) corners += mesh.mFaces[f].mNumIndices;
        const bool join = corners == mesh.mNumVertices;

        const aiMatrix4x4 place = c.toModel * c.rest[inst.node];
        aiMatrix3x3 normalMatrix(place);
        const float determinant = normalMatrix.Determinant();
        const bool mirrored = determinant < 0;
        if (std::fabs(determinant) > 1e-20f) normalMatrix.Inverse().Transpose();
        else normalMatrix = aiMatrix3x3();  // a flattened node: keep the normals as they are
        const aiVector3D* uv = mesh.HasTextureCoords(0) ? mesh.mTextureCoords[0] : nullptr;
        surface.vertices.reserve(surface.vertices.size() + mesh.mNumVertices);
        surfWeights.reserve(surfWeights.size() + mesh.mNumVertices);
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            rvformat::MeshVertex out;
            const aiVector3D p = place * mesh.mVertices[v];
            out.x = p.x, out.y = p.y, out.z = p.z;
            if (mesh.mNormals && finite(mesh.mNormals[v])) {
                aiVector3D n = normalMatrix * mesh.mNormals[v];
                if (n.Length() > 0) n.Normalize();
                out.a = n.x, out.b = n.y, out.c = n.z;
            }
            if (uv && finite(uv[v])) out.u = uv[v].x, out.v = uv[v].y;
            BoneWeights boneWeights;
            if (model.skinned) {
                if (c.weights[i].empty()) {
                    boneWeights.push_back({static_cast<unsigned>(c.boneOfNode[c.carrier(inst.node)]), 1.0f});
                } else {
                    for (const NodeWeight& entry : c.weights[i][v])
                        boneWeights.push_back({static_cast<unsigned>(c.boneOfNode[entry.node]), entry.weight});
                }
            }
            indexOf[v] = join ? known.find(keyOf(out, boneWeights), surface, surfWeights)
                              : static_cast<std::uint32_t>(surface.vertices.size());
            if (indexOf[v] < surface.vertices.size()) continue;  // joined with one before
            surface.vertices.push_back(std::move(out));
            surfWeights.push_back(boneWeights);
        }
        surface.faces.reserve(surface.faces.size() + mesh.mNumFaces);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices < 3) continue;  // points and lines are not drawn
            rvformat::MeshFace out;
            out.indices.reserve(face.mNumIndices);
            for (unsigned k = 0; k < face.mNumIndices; ++k) out.indices.push_back(indexOf[face.mIndices[k]]);
            if (mirrored) std::reverse(out.indices.begin(), out.indices.end());
            surface.faces.push_back(std::move(out));
        }
    }
    model.textures = textures.textures();
}

// Step 4, last part: influence slots for only the bones some vertex uses,
// in bone order, and each vertex's weights by slot.
void assignInfluences(Conversion& c) {
    if (!c.model.skinned) return;
    rvformat::MeshData& mesh = c.model.mesh;
    std::vector<int> slotOfBone(c.boneNodes.size(), -1);
    for (const std::vector<BoneWeights>& surface : c.surfaceWeights)
        for (const BoneWeights& vertex : surface)
            for (const BoneWeight& entry : vertex) slotOfBone[entry.bone] = 0;
    for (std::size_t b = 0; b < c.boneNodes.size(); ++b)
        if (slotOfBone[b] == 0) {
            slotOfBone[b] = static_cast<int>(mesh.influences.size());
            mesh.influences.push_back(static_cast<std::uint32_t>(b));
        }
    for (std::size_t s = 0; s < mesh.surfaces.size(); ++s)
        for (std::size_t v = 0; v < c.surfaceWeights[s].size(); ++v) {
            std::vector<float>& out = mesh.surfaces[s].vertices[v].weights;
            out.assign(mesh.influences.size(), 0.0f);
            for (const BoneWeight& entry : c.surfaceWeights[s][v]) out[slotOfBone[entry.bone]] += entry.weight;
        }
}

// Step 5: every chosen clip sampled at 15 keyframes per second and closed into a loop.
void sampleClips(Conversion& c) {
    if (!c.model.skinned) return;
    if (c.scene.mNumAnimations == 0)
        c.model.warnings.push_back("the model has a skin but no clips; the game needs one clip per action");
    for (const auto& [index, target] : chooseClips(c.scene, c.options)) {
        const aiAnimation& clip = *c.scene.mAnimations[index];
        const std::string clipName = clip.mName.C_Str();
        c.sampler.setClip(clip, c.model.warnings);
        const double start = c.sampler.startTicks(), end = c.sampler.endTicks();
        const double seconds = (end - start) / ticksPerSecond(clip);
        if (!(seconds <= kMaxClipSeconds))
            fail("clip '" + clipName + "' lasts " + std::to_string(seconds) +
                 " s; longer than ten minutes is taken for a broken file");
        const unsigned frames = SceneConverter::keyframeCount(seconds);
        if (frames < 2)
            fail("clip '" + clipName + "' lasts " + std::to_string(seconds) +
                 " s, shorter than two keyframes at " +
                 std::to_string(static_cast<unsigned>(kKeyframesPerSecond)) + " per second");
        ConvertedClip out;
        out.source = clipName;
        out.target = target;
        out.seconds = seconds;
        out.anim.numBones = static_cast<std::uint32_t>(c.boneNodes.size());
        const unsigned steps = frames - 1;
        for (unsigned k = 0; k < steps; ++k) {
            const std::vector<aiMatrix4x4> pose = c.sampler.sample(start + (end - start) * k / steps);
            std::vector<rvformat::Matrix16> frame;
            frame.reserve(c.boneNodes.size());
            for (int node : c.boneNodes)
                frame.push_back(node < 0 ? rvformat::identity()
                                         : toGame(c.toModel * pose[node] * c.bindInverse[node] * c.fromModel));
            out.anim.frames.push_back(std::move(frame));
        }
        out.anim.frames.push_back(out.anim.frames.front());  // the closing keyframe repeats the first pose
        c.model.clips.push_back(std::move(out));
    }
}

}  // namespace

ConvertedModel SceneConverter::convert(const aiScene& scene, const ConvertOptions& options,
                                       const std::string& outputStem, bool withClips) {
    checkScene(scene);
    Conversion c(scene, options);
    findInstances(c);
    findSkeleton(c);
    placeInGameSpace(c);
    gatherWeights(c);
    numberBones(c);
    buildSurfaces(c, outputStem);
    assignInfluences(c);
    if (withClips) sampleClips(c);
    return std::move(c.model);
}

}  // namespace rvconvert
