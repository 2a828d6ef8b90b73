#include "tools/rvconvert/SceneConverter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "tools/rvconvert/FileNames.h"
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
                if (FileNames::baseName(_scene.mTextures[t]->mFilename.C_Str()) == FileNames::baseName(source) &&
                    !FileNames::baseName(source).empty())
                    embedded = static_cast<int>(t);
        }

        std::string name;
        if (embedded >= 0) {
            const aiTexture& tex = *_scene.mTextures[embedded];
            std::string ext = tex.mHeight > 0 ? "tga" : FileNames::madeSafe(tex.achFormatHint);
            if (ext.empty() || ext.find('.') != std::string::npos) ext = "img";
            if (ext == "jpeg") ext = "jpg";
            name = FileNames::madeSafe(_stem) + "_" + std::to_string(embedded) + "." + ext;
            texture.embedded = embedded;
        } else {
            name = FileNames::madeSafe(FileNames::baseName(source));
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

// Step 2: the node tree and the meshes' instances, and whether the model is skinned.
struct SceneIndex {
    FlatTree tree;
    std::vector<aiMatrix4x4> rest;  // global rest transform of each node
    std::unordered_map<std::string, int> nodeByName;
    std::vector<Instance> instances;  // every (node, mesh) pair with at least one polygon
    bool skinned = false;
};

// Step 3: the skeleton, by node: the nodes that skin, their common ancestor
// (root) and everything between; the bind pose of each skinning node.
struct Skeleton {
    std::vector<bool> inSkeleton;
    std::vector<bool> hasBind;
    std::vector<aiMatrix4x4> bindInverse;  // model space at bind -> bone space
    std::vector<aiMatrix4x4> meshBind;     // per instance: its vertices' place in the bind pose
    int root = -1;

    // The skeleton node that rigidly carries things placed at a node.
    int carrier(const FlatTree& tree, int node) const {
        for (int n = node; n >= 0; n = tree.parents[n])
            if (inSkeleton[n]) return n;
        return root;
    }
};

// Step 4: the turn, scale and lift that take the source's space to the game's.
struct Placement {
    aiMatrix4x4 toModel, fromModel;
    double scale = 1.0;
};

// Step 5: per-vertex weights by skeleton node.
struct Weights {
    std::vector<std::vector<NodeWeights>> perInstance;  // per instance, per vertex
    std::vector<double> influence;                      // per node: the sum of its weights
};

// Step 6: the bones, by node.
struct Bones {
    std::vector<int> boneOfNode;  // bone index of each node (merged ones: their parent's), or -1
    std::vector<int> boneNodes;   // node of each bone; -1 for the fixed root
    std::vector<std::string> names;
    std::vector<aiMatrix4x4> bindInverse;  // per node, for every bone node
};

// Step 7: the mesh, and each vertex's weights by bone.
struct Surfaces {
    rvformat::MeshData mesh;
    std::vector<Colour> colours;
    std::vector<TextureSource> textures;
    std::vector<std::vector<BoneWeights>> weights;  // per surface, per vertex
};

SceneIndex indexScene(const aiScene& scene, const ConvertOptions& options, std::vector<std::string>& warnings) {
    SceneIndex index;
    index.tree = flatten(scene);
    index.rest = PoseSampler(index.tree.nodes, index.tree.parents).restGlobals();
    const FlatTree& tree = index.tree;
    std::vector<bool> placed(scene.mNumMeshes, false);
    for (std::size_t n = 0; n < tree.nodes.size(); ++n) {
        for (unsigned m = 0; m < tree.nodes[n]->mNumMeshes; ++m) {
            const unsigned mesh = tree.nodes[n]->mMeshes[m];
            placed[mesh] = true;
            bool polygons = false;
            for (unsigned f = 0; f < scene.mMeshes[mesh]->mNumFaces && !polygons; ++f)
                polygons = scene.mMeshes[mesh]->mFaces[f].mNumIndices >= 3;
            if (polygons) index.instances.push_back({mesh, static_cast<int>(n)});
        }
    }
    for (unsigned m = 0; m < scene.mNumMeshes; ++m)
        if (!placed[m]) warnings.push_back(nameOf(*scene.mMeshes[m], m) + " is not placed in the scene; it is left out");
    if (index.instances.empty()) fail("the model has no polygons");

    bool hasBones = false;
    for (const Instance& i : index.instances) hasBones = hasBones || scene.mMeshes[i.mesh]->mNumBones > 0;
    index.skinned = hasBones && !options.staticModel;
    if (!index.skinned && !options.clips.empty())
        fail(std::string("clips cannot be converted for a ") +
             (options.staticModel ? "static model" : "model without a skin"));
    if (!index.skinned && scene.mNumAnimations > 0)
        warnings.push_back(std::string(options.staticModel ? "a static model was asked for" : "the model has no skin") +
                           ": written as a static mesh, its " + std::to_string(scene.mNumAnimations) +
                           " clip(s) are not converted");
    for (std::size_t n = 0; n < tree.nodes.size(); ++n)
        index.nodeByName.emplace(tree.nodes[n]->mName.C_Str(), static_cast<int>(n));
    return index;
}

// A bone's node; a bone without one is named, with where its name does appear.
int nodeOfBone(const aiScene& scene, const SceneIndex& index, const aiBone& bone) {
    const auto found = index.nodeByName.find(bone.mName.C_Str());
    if (found != index.nodeByName.end()) return found->second;
    for (unsigned a = 0; a < scene.mNumAnimations; ++a)
        for (unsigned c = 0; c < scene.mAnimations[a]->mNumChannels; ++c)
            if (scene.mAnimations[a]->mChannels[c] &&
                scene.mAnimations[a]->mChannels[c]->mNodeName == bone.mName)
                fail("bone '" + std::string(bone.mName.C_Str()) +
                     "' is animated but is not a node of the model's scene; the file is broken");
    fail("bone '" + std::string(bone.mName.C_Str()) + "' is not a node of the model's scene; the file is broken");
}

Skeleton findSkeleton(const aiScene& scene, const SceneIndex& index, const ConvertOptions& options) {
    const FlatTree& tree = index.tree;
    const std::size_t nodes = tree.nodes.size();
    Skeleton skeleton;
    skeleton.inSkeleton.assign(nodes, false);
    skeleton.hasBind.assign(nodes, false);
    skeleton.bindInverse.assign(nodes, aiMatrix4x4());
    for (const Instance& inst : index.instances) skeleton.meshBind.push_back(index.rest[inst.node]);
    if (!index.skinned) return skeleton;
    std::vector<int> skinNodes;
    for (std::size_t i = 0; i < index.instances.size(); ++i) {
        const Instance& inst = index.instances[i];
        const aiMesh& mesh = *scene.mMeshes[inst.mesh];
        if (mesh.mNumBones == 0) continue;
        // glTF skins its vertices as given, whatever the mesh's node says
        // (the node may sit under a scaled or turned armature); assimp's
        // other formats give them in the mesh node's space.
        if (options.skinIgnoresMeshNode) skeleton.meshBind[i] = aiMatrix4x4();
        aiMatrix4x4 meshInverse = skeleton.meshBind[i];
        if (std::fabs(meshInverse.Determinant()) < 1e-12)
            fail("the node of " + nameOf(mesh, inst.mesh) + " has a degenerate transform");
        meshInverse.Inverse();
        for (unsigned b = 0; b < mesh.mNumBones; ++b) {
            const aiBone& bone = *mesh.mBones[b];
            const int node = nodeOfBone(scene, index, bone);
            if (skeleton.hasBind[node]) continue;
            skeleton.bindInverse[node] = bone.mOffsetMatrix * meshInverse;
            if (std::fabs(skeleton.bindInverse[node].Determinant()) < 1e-12)
                fail("bone '" + std::string(bone.mName.C_Str()) + "' has a degenerate bind matrix");
            skeleton.hasBind[node] = true;
            skinNodes.push_back(node);
        }
    }
    int root = skinNodes.front();
    for (int node : skinNodes) {
        int a = root, b = node;
        while (tree.depths[a] > tree.depths[b]) a = tree.parents[a];
        while (tree.depths[b] > tree.depths[a]) b = tree.parents[b];
        while (a != b) a = tree.parents[a], b = tree.parents[b];
        root = a;
    }
    skeleton.root = root;
    skeleton.inSkeleton[root] = true;
    for (int node : skinNodes)
        for (int n = node; n != root; n = tree.parents[n]) skeleton.inSkeleton[n] = true;
    return skeleton;
}

// The turn and scale asked for, then the lift that puts the lowest point of
// the bind pose on the floor (y = 0), as the game's own character stands.
Placement placeInGameSpace(const aiScene& scene, const SceneIndex& index, const Skeleton& skeleton,
                           const ConvertOptions& options) {
    const aiMatrix4x4 turn = orientation(options.up, options.facing);
    float low = 0, high = 0;
    bool any = false;
    for (std::size_t i = 0; i < index.instances.size(); ++i) {
        const aiMesh& mesh = *scene.mMeshes[index.instances[i].mesh];
        const aiMatrix4x4 m = turn * skeleton.meshBind[i];
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            const float y = (m * mesh.mVertices[v]).y;
            low = any ? std::min(low, y) : y;
            high = any ? std::max(high, y) : y;
            any = true;
        }
    }
    Placement placement;
    placement.scale = options.scale;
    if (options.height > 0) {
        if (!(high - low > 1e-9f)) fail("the model has no height to scale to " + std::to_string(options.height));
        placement.scale = options.height / (high - low);
    }
    aiMatrix4x4 scaling, lift;
    aiMatrix4x4::Scaling(aiVector3D(static_cast<float>(placement.scale)), scaling);
    if (options.floor) aiMatrix4x4::Translation(aiVector3D(0, static_cast<float>(-low * placement.scale), 0), lift);
    placement.toModel = lift * scaling * turn;
    placement.fromModel = placement.toModel;
    placement.fromModel.Inverse();
    return placement;
}

// A material's base colour (glTF's base colour factor, else the diffuse
// colour), white when it gives none. glTF's factors are linear, and are
// written as the sRGB that images hold; FBX and COLLADA colours are taken as
// given (neither format says they are linear, and their tools write the
// colour as shown).
Colour colourOf(const aiScene& scene, unsigned materialIndex, bool gltf) {
    Colour out;
    if (materialIndex >= scene.mNumMaterials) return out;
    const aiMaterial& material = *scene.mMaterials[materialIndex];
    aiColor4D colour;
    if (material.Get(AI_MATKEY_BASE_COLOR, colour) != AI_SUCCESS &&
        material.Get(AI_MATKEY_COLOR_DIFFUSE, colour) != AI_SUCCESS)
        return out;
    auto channel = [gltf](float v) {
        if (!std::isfinite(v)) return std::uint8_t{255};
        double c = std::clamp(v, 0.0f, 1.0f);
        if (gltf) c = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
        return static_cast<std::uint8_t>(std::lround(c * 255.0));
    };
    out.r = channel(colour.r), out.g = channel(colour.g), out.b = channel(colour.b);
    return out;
}

// The clips to choose from: the model's, then each --clips-from file's, numbered on in that order.
struct ClipEntry {
    const aiAnimation* clip;
    unsigned source;  // 0: the model; i: clipFiles[i - 1]
};

std::vector<ClipEntry> clipEntries(const aiScene& scene, const std::vector<ClipFile>& clipFiles) {
    std::vector<ClipEntry> entries;
    for (unsigned a = 0; a < scene.mNumAnimations; ++a) entries.push_back({scene.mAnimations[a], 0});
    for (std::size_t f = 0; f < clipFiles.size(); ++f) {
        const aiScene& other = *clipFiles[f].scene;
        if (other.mNumAnimations > 0 && !other.mAnimations) fail(clipFiles[f].path + ": lists clips it does not hold");
        for (unsigned a = 0; a < other.mNumAnimations; ++a) {
            if (!other.mAnimations[a]) fail(clipFiles[f].path + ": clip " + std::to_string(a) + " is empty");
            entries.push_back({other.mAnimations[a], static_cast<unsigned>(f + 1)});
        }
    }
    return entries;
}

// Which clips to write and under what names.
std::vector<std::pair<unsigned, std::string>> chooseClips(const std::vector<ClipEntry>& clips,
                                                          const ConvertOptions& options) {
    std::vector<std::pair<unsigned, std::string>> chosen;
    const unsigned clipCount = static_cast<unsigned>(clips.size());
    if (options.clips.empty()) {
        for (unsigned a = 0; a < clipCount; ++a) {
            std::string name = SceneConverter::defaultClipName(clips[a].clip->mName.C_Str(), a);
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
    for (unsigned a = 0; a < clipCount; ++a)
        names += std::string(a ? ", " : "") + std::to_string(a) + " '" + clips[a].clip->mName.C_Str() + "'";
    const std::string known = names.empty() ? std::string("the model has no clips") : "the model's clips are " + names;
    for (const ClipChoice& choice : options.clips) {
        int found = -1;
        if (choice.source.find_first_not_of("0123456789") == std::string::npos) {
            if (choice.source.size() <= 9 && std::stoul(choice.source) < clipCount)
                found = static_cast<int>(std::stoul(choice.source));
            else
                fail("no clip number " + choice.source + "; " + known);
        }
        for (unsigned a = 0; a < clipCount && found < 0; ++a)
            if (choice.source == clips[a].clip->mName.C_Str()) found = static_cast<int>(a);
        for (unsigned a = 0; a < clipCount && found < 0; ++a) {
            const std::string full = clips[a].clip->mName.C_Str();
            const std::size_t bar = full.rfind('|');
            if (bar != std::string::npos && full.substr(bar + 1) == choice.source) found = static_cast<int>(a);
        }
        for (unsigned a = 0; a < clipCount && found < 0; ++a)
            if (choice.source == SceneConverter::defaultClipName(clips[a].clip->mName.C_Str(), a))
                found = static_cast<int>(a);
        if (found < 0) fail("no clip named '" + choice.source + "'; " + known);
        const unsigned index = static_cast<unsigned>(found);
        const std::string target = choice.target.empty()
                                       ? SceneConverter::defaultClipName(clips[index].clip->mName.C_Str(), index)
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
    std::string shortName = FileNames::madeSafe(bar == std::string::npos ? name : name.substr(bar + 1));
    if (!FileNames::isSafe(shortName)) shortName = "clip" + std::to_string(index);
    return shortName;
}

unsigned SceneConverter::keyframeCount(double seconds) {
    return static_cast<unsigned>(std::lround(seconds * kKeyframesPerSecond)) + 1;
}

std::vector<ClipInfo> SceneConverter::listClips(const aiScene& scene) {
    checkScene(scene);
    const FlatTree tree = flatten(scene);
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

Weights gatherWeights(const aiScene& scene, const SceneIndex& index, const Skeleton& skeleton,
                      std::vector<std::string>& warnings) {
    Weights out;
    out.perInstance.assign(index.instances.size(), {});
    out.influence.assign(index.tree.nodes.size(), 0.0);
    if (!index.skinned) return out;
    unsigned trimmed = 0, unweighted = 0, notFinite = 0;
    std::vector<std::uint32_t> first;     // per vertex, where its weights start in given
    std::vector<NodeWeight> given, list;  // the mesh's weights by vertex; one vertex's
    for (std::size_t i = 0; i < index.instances.size(); ++i) {
        const aiMesh& mesh = *scene.mMeshes[index.instances[i].mesh];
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
            const int node = index.nodeByName.at(bone.mName.C_Str());
            for (unsigned w = 0; w < bone.mNumWeights; ++w) {
                const float weight = bone.mWeights[w].mWeight;
                if (std::isfinite(weight) && weight > 0) given[next[bone.mWeights[w].mVertexId]++] = {node, weight};
            }
        }

        std::vector<NodeWeights>& vertexWeights = out.perInstance[i];
        vertexWeights.resize(mesh.mNumVertices);
        const int fallback = skeleton.carrier(index.tree, index.instances[i].node);
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            list.assign(given.begin() + first[v], given.begin() + first[v + 1]);
            bool cut = false;
            if (!normaliseWeights(list, vertexWeights[v], cut)) {
                if (mesh.mNumBones > 0) ++unweighted;
                vertexWeights[v].push_back({fallback, 1.0f});
            }
            trimmed += cut ? 1 : 0;
            for (const NodeWeight& entry : vertexWeights[v]) out.influence[entry.node] += entry.weight;
        }
    }
    if (notFinite)
        warnings.push_back(notFinite == 1 ? std::string("1 weight is not a finite number; it counts as 0")
                                                  : std::to_string(notFinite) +
                                                        " weights are not finite numbers; they count as 0");
    if (trimmed)
        warnings.push_back(std::to_string(trimmed) + " vertices had more than " +
                                   std::to_string(kMaxWeightsPerVertex) + " weights; the largest were kept");
    if (unweighted)
        warnings.push_back(std::to_string(unweighted) + " skinned vertices had no weight; they follow " +
                                   "the skeleton node above their mesh");
    return out;
}

// Bone indices in tree order. The game takes bone 0's translation out of
// every bone of every keyframe: a root that carries weights (a hip, say)
// moves the mesh, so it gets a fixed bone in front of it that the game's
// root handling leaves alone. An unweighted root stays bone 0; its motion is
// the travel that the game removes.
//
// More bones than the game animates: first the bones without weights are
// merged into their parents, then, leaves first, the bones with the least
// weight (finger tips, toes, twist and end bones), each one's weights going
// to its parent, until the skeleton fits. Bones named in --keep-bones are
// never merged, nor is a bone that carries kCarriesTheBody of the weight or
// more: a skeleton that fits only by merging those is refused.
constexpr double kCarriesTheBody = 0.01;

Bones numberBones(const SceneIndex& index, const Skeleton& skeleton, const Weights& weights,
                  const ConvertOptions& options, std::vector<std::string>& warnings) {
    const FlatTree& tree = index.tree;
    const std::size_t nodes = tree.nodes.size();
    Bones bones;
    bones.boneOfNode.assign(nodes, -1);
    bones.bindInverse = skeleton.bindInverse;
    if (!index.skinned) return bones;
    const int root = skeleton.root;
    const bool fixedRoot = weights.influence[root] > 0;

    std::vector<bool> keep(nodes, false);  // protected by --keep-bones
    for (const std::string& name : options.keepBones) {
        const auto found = index.nodeByName.find(name);
        if (found == index.nodeByName.end() || !skeleton.inSkeleton[found->second])
            fail("--keep-bones names '" + name + "', which is not a bone of the model");
        keep[found->second] = true;
    }
    std::vector<int> all;
    for (std::size_t n = 0; n < nodes; ++n)
        if (skeleton.inSkeleton[n]) all.push_back(static_cast<int>(n));
    std::vector<bool> kept(nodes, false);
    for (int n : all) kept[n] = true;
    const std::size_t total = all.size() + (fixedRoot ? 1 : 0);
    std::size_t count = total, weightless = 0;
    std::vector<std::string> merged;  // weighted bones merged, in order
    if (total > kMaxBones) {
        unsigned weighted = 0;
        for (int n : all) weighted += weights.influence[n] > 0 ? 1 : 0;
        for (int n : all)
            if (n != root && !(weights.influence[n] > 0) && !keep[n]) kept[n] = false, --count, ++weightless;
        std::vector<double> influence = weights.influence;
        double sum = 0;
        for (int n : all) sum += influence[n];
        auto keptParent = [&](int n) {
            int p = tree.parents[n];
            while (p >= 0 && !kept[p]) p = tree.parents[p];
            return p;
        };
        while (count > kMaxBones) {
            std::vector<bool> hasKeptChild(nodes, false);
            for (int n : all)
                if (kept[n] && n != root) hasKeptChild[keptParent(n)] = true;
            int chosen = -1;
            for (int n : all) {
                if (!kept[n] || n == root || keep[n] || hasKeptChild[n] || influence[n] >= kCarriesTheBody * sum)
                    continue;
                // The least weight first; of equals, the deepest, then the last in the tree.
                if (chosen < 0 || influence[n] < influence[chosen] ||
                    (influence[n] == influence[chosen] && tree.depths[n] >= tree.depths[chosen]))
                    chosen = n;
            }
            if (chosen < 0)
                fail("the skeleton needs " + std::to_string(weighted + 1) + " bones in the file (" +
                     std::to_string(weighted) + " that carry weights and " + (fixedRoot ? "a fixed root" : "the root") +
                     "); the game animates at most " + std::to_string(kMaxBones) +
                     (options.keepBones.empty()
                          ? std::string()
                          : " (with the " + std::to_string(options.keepBones.size()) +
                                " that --keep-bones keeps, " + std::to_string(count) + " are left after merging)"));
            kept[chosen] = false;
            influence[keptParent(chosen)] += influence[chosen];
            merged.push_back(tree.nodes[chosen]->mName.C_Str());
            --count;
        }
        std::string said = "the skeleton has " + std::to_string(total) + " bones; the " + std::to_string(weightless) +
                           " without weights";
        if (!merged.empty()) {
            said += " and " + std::to_string(merged.size()) + " that carry little weight (";
            for (std::size_t i = 0; i < merged.size() && i < 4; ++i) said += (i ? ", " : "") + merged[i];
            if (merged.size() > 4) said += " and " + std::to_string(merged.size() - 4) + " more";
            said += ")";
        }
        warnings.push_back(said + " were merged into their parents");
    }
    if (fixedRoot) bones.boneNodes.push_back(-1);
    for (int n : all)
        if (kept[n]) bones.boneNodes.push_back(n);
    for (std::size_t b = 0; b < bones.boneNodes.size(); ++b) {
        const int node = bones.boneNodes[b];
        if (node < 0) {
            bones.names.push_back("origin");
            continue;
        }
        bones.boneOfNode[node] = static_cast<int>(b);
        bones.names.push_back(tree.nodes[node]->mName.C_Str());
        if (!skeleton.hasBind[node]) {
            aiMatrix4x4 inverse = index.rest[node];
            if (std::fabs(inverse.Determinant()) < 1e-12)
                fail("node '" + bones.names.back() + "' has a degenerate transform");
            bones.bindInverse[node] = inverse.Inverse();
        }
    }
    // A merged bone's weights go to the bone it was merged into (its parents precede it).
    for (int n : all)
        if (!kept[n]) bones.boneOfNode[n] = bones.boneOfNode[tree.parents[n]];
    return bones;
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

// A vertex's weights by bone: the weights of bones merged into one are added up.
void addBoneWeights(const NodeWeights& given, const Bones& bones, BoneWeights& out) {
    for (const NodeWeight& entry : given) {
        const unsigned bone = static_cast<unsigned>(bones.boneOfNode[entry.node]);
        bool added = false;
        for (unsigned k = 0; k < out.count && !added; ++k)
            if (out.entries[k].bone == bone) out.entries[k].weight += entry.weight, added = true;
        if (!added) out.push_back({bone, entry.weight});
    }
}

// Influence slots for only the bones some vertex uses, in bone order, and
// each vertex's weights by slot.
void assignInfluences(Surfaces& surfaces, std::size_t boneCount) {
    rvformat::MeshData& mesh = surfaces.mesh;
    std::vector<int> slotOfBone(boneCount, -1);
    for (const std::vector<BoneWeights>& surface : surfaces.weights)
        for (const BoneWeights& vertex : surface)
            for (const BoneWeight& entry : vertex) slotOfBone[entry.bone] = 0;
    for (std::size_t b = 0; b < boneCount; ++b)
        if (slotOfBone[b] == 0) {
            slotOfBone[b] = static_cast<int>(mesh.influences.size());
            mesh.influences.push_back(static_cast<std::uint32_t>(b));
        }
    for (std::size_t s = 0; s < mesh.surfaces.size(); ++s)
        for (std::size_t v = 0; v < surfaces.weights[s].size(); ++v) {
            std::vector<float>& out = mesh.surfaces[s].vertices[v].weights;
            out.assign(mesh.influences.size(), 0.0f);
            for (const BoneWeight& entry : surfaces.weights[s][v]) out[slotOfBone[entry.bone]] += entry.weight;
        }
}

// Vertices whose normal is missing, not finite or zero (the game lights
// them black, and rvinfo calls it a problem) get the normal of the faces
// they are in, by area; one in no face, or only in flat ones, points up.
void repairNormals(rvformat::MeshData& mesh, std::vector<std::string>& warnings) {
    std::size_t repaired = 0;
    for (rvformat::MeshSurface& surface : mesh.surfaces) {
        std::vector<bool> bad(surface.vertices.size(), false);
        bool any = false;
        for (std::size_t v = 0; v < surface.vertices.size(); ++v) {
            const rvformat::MeshVertex& x = surface.vertices[v];
            bad[v] = !(std::isfinite(x.a) && std::isfinite(x.b) && std::isfinite(x.c)) ||
                     (x.a == 0 && x.b == 0 && x.c == 0);
            any = any || bad[v];
        }
        if (!any) continue;
        std::vector<aiVector3D> sum(surface.vertices.size(), aiVector3D(0, 0, 0));
        for (const rvformat::MeshFace& face : surface.faces) {
            aiVector3D n(0, 0, 0);  // Newell's normal, as long as twice the area
            const rvformat::MeshVertex* p = &surface.vertices[face.indices.back()];
            for (const std::uint32_t corner : face.indices) {
                const rvformat::MeshVertex& q = surface.vertices[corner];
                n += aiVector3D((p->y - q.y) * (p->z + q.z), (p->z - q.z) * (p->x + q.x), (p->x - q.x) * (p->y + q.y));
                p = &q;
            }
            for (const std::uint32_t corner : face.indices)
                if (bad[corner]) sum[corner] += n;
        }
        for (std::size_t v = 0; v < surface.vertices.size(); ++v) {
            if (!bad[v]) continue;
            aiVector3D n = sum[v];
            if (!(n.Length() > 0) || !finite(n)) n = aiVector3D(0, 1, 0);
            n.Normalize();
            rvformat::MeshVertex& x = surface.vertices[v];
            x.a = n.x, x.b = n.y, x.c = n.z;
            ++repaired;
        }
    }
    if (repaired == 1) warnings.push_back("1 vertex had no usable normal; it was given its faces' normal");
    else if (repaired > 1)
        warnings.push_back(std::to_string(repaired) + " vertices had no usable normal; they were given their faces' normal");
}

// Step 7: surfaces, one per material in order of first use.
// Formats that store every face corner apart (OBJ, FBX, COLLADA) give a
// vertex per corner; identical ones are joined here, in one pass, rather
// than by the importer, whose joining step takes minutes on a large skinned
// mesh.
Surfaces buildSurfaces(const aiScene& scene, const SceneIndex& index, const Skeleton& skeleton,
                       const Placement& placement, const Weights& weights, const Bones& bones,
                       const ConvertOptions& options, const std::string& outputStem,
                       std::vector<std::string>& warnings) {
    Surfaces out;
    TextureTable textures(scene, outputStem);
    std::map<unsigned, std::size_t> surfaceOfMaterial;
    std::vector<VertexJoiner> joined;  // per surface
    for (std::size_t i = 0; i < index.instances.size(); ++i) {
        const Instance& inst = index.instances[i];
        const aiMesh& mesh = *scene.mMeshes[inst.mesh];
        const unsigned material = scene.mNumMaterials > 0 ? mesh.mMaterialIndex : ~0u;
        auto found = surfaceOfMaterial.find(material);
        if (found == surfaceOfMaterial.end()) {
            found = surfaceOfMaterial.emplace(material, out.mesh.surfaces.size()).first;
            out.mesh.surfaces.emplace_back();
            out.mesh.surfaces.back().texture = textures.forMaterial(material, warnings);
            out.colours.push_back(colourOf(scene, material, options.skinIgnoresMeshNode));
            out.weights.emplace_back();
        }
        rvformat::MeshSurface& surface = out.mesh.surfaces[found->second];
        std::vector<BoneWeights>& surfWeights = out.weights[found->second];
        if (joined.size() <= found->second) joined.resize(found->second + 1);
        VertexJoiner& known = joined[found->second];
        std::vector<std::uint32_t> indexOf(mesh.mNumVertices);  // the surface's vertex for each of the mesh's
        // A mesh with a vertex per face corner, as those formats give it, is
        // joined; one whose faces share their vertices is indexed already.
        std::size_t corners = 0;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f)
            if (mesh.mFaces[f].mNumIndices >= 3) corners += mesh.mFaces[f].mNumIndices;
        const bool join = corners == mesh.mNumVertices;

        const aiMatrix4x4 place = placement.toModel * skeleton.meshBind[i];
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
            if (index.skinned) {
                if (weights.perInstance[i].empty()) {
                    boneWeights.push_back(
                        {static_cast<unsigned>(bones.boneOfNode[skeleton.carrier(index.tree, inst.node)]), 1.0f});
                } else {
                    addBoneWeights(weights.perInstance[i][v], bones, boneWeights);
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
    out.textures = textures.textures();
    repairNormals(out.mesh, warnings);
    if (index.skinned) assignInfluences(out, bones.boneNodes.size());
    return out;
}


// Faces that turn clockwise seen from the side their normals face: the
// artist's choice, kept as it is, but said, in the words rvinfo uses. The
// test is Newell's normal of the polygon against the sum of its corners'
// normals.
void warnOfWinding(const rvformat::MeshData& mesh, std::vector<std::string>& warnings) {
    std::size_t wound = 0;
    std::string first;
    for (std::size_t s = 0; s < mesh.surfaces.size(); ++s) {
        const rvformat::MeshSurface& surface = mesh.surfaces[s];
        for (std::size_t f = 0; f < surface.faces.size(); ++f) {
            const std::vector<std::uint32_t>& corners = surface.faces[f].indices;
            double gx = 0, gy = 0, gz = 0, nx = 0, ny = 0, nz = 0;
            const rvformat::MeshVertex* p = &surface.vertices[corners.back()];
            for (const std::uint32_t corner : corners) {
                const rvformat::MeshVertex& q = surface.vertices[corner];
                gx += double(p->y - q.y) * (p->z + q.z);
                gy += double(p->z - q.z) * (p->x + q.x);
                gz += double(p->x - q.x) * (p->y + q.y);
                nx += q.a, ny += q.b, nz += q.c;
                p = &q;
            }
            // cos(polygon normal, corner normals) < -0.2, without square roots.
            const double dot = gx * nx + gy * ny + gz * nz, g2 = gx * gx + gy * gy + gz * gz,
                         n2 = nx * nx + ny * ny + nz * nz;
            if (g2 > 1e-24 && n2 > 1e-24 && dot < 0 && dot * dot > 0.04 * g2 * n2 && wound++ == 0)
                first = "surface " + std::to_string(s) + " face " + std::to_string(f);
        }
    }
    if (wound == 1)
        warnings.push_back("1 face turns clockwise seen from the side its normals face (" + first +
                           "); the game draws it as it is");
    else if (wound > 1)
        warnings.push_back(std::to_string(wound) + " faces turn clockwise seen from the side their normals face (the "
                           "first: " + first + "); the game draws them as they are");
}

// Step 8: every chosen clip sampled at 15 keyframes per second and closed
// into a loop, from the model or from a --clips-from file, whose nodes are
// matched to the bones by name.
std::vector<ConvertedClip> sampleClips(const aiScene& scene, const SceneIndex& index, const Placement& placement,
                                       const Bones& bones, const std::vector<ClipFile>& clipFiles,
                                       const ConvertOptions& options, std::vector<std::string>& warnings) {
    std::vector<ConvertedClip> clips;
    if (!index.skinned) return clips;
    const std::vector<ClipEntry> entries = clipEntries(scene, clipFiles);
    if (entries.empty())
        warnings.push_back("the model has a skin but no clips; the game needs one clip per action");

    // Per source (0: the model; i: clipFiles[i - 1]): its tree, made when first needed.
    struct Source {
        bool ready = false;
        FlatTree tree;
        std::vector<int> nodeOfBone;
    };
    std::vector<Source> sources(clipFiles.size() + 1);
    auto source = [&](unsigned at) -> Source& {
        Source& s = sources[at];
        if (s.ready) return s;
        s.ready = true;
        if (at == 0) {
            s.tree = index.tree;
            s.nodeOfBone = bones.boneNodes;
            return s;
        }
        const ClipFile& file = clipFiles[at - 1];
        checkScene(*file.scene);
        s.tree = flatten(*file.scene);
        std::unordered_map<std::string, int> byName;
        for (std::size_t n = 0; n < s.tree.nodes.size(); ++n)
            byName.emplace(s.tree.nodes[n]->mName.C_Str(), static_cast<int>(n));
        std::vector<std::string> missing;
        for (std::size_t b = 0; b < bones.boneNodes.size(); ++b) {
            if (bones.boneNodes[b] < 0) {
                s.nodeOfBone.push_back(-1);
                continue;
            }
            const auto found = byName.find(bones.names[b]);
            if (found == byName.end()) missing.push_back(bones.names[b]);
            s.nodeOfBone.push_back(found == byName.end() ? -1 : found->second);
        }
        if (!missing.empty()) {
            std::string named;
            for (std::size_t i = 0; i < missing.size() && i < 4; ++i) named += (i ? ", " : "") + missing[i];
            if (missing.size() > 4) named += " and " + std::to_string(missing.size() - 4) + " more";
            fail(file.path + ": its skeleton does not match the model's: " +
                 (missing.size() == 1 ? "bone " : std::to_string(missing.size()) + " bones ") + named +
                 (missing.size() == 1 ? " is" : " are") + " missing");
        }
        return s;
    };

    for (const auto& [entryIndex, target] : chooseClips(entries, options)) {
        const ClipEntry& entry = entries[entryIndex];
        const aiAnimation& clip = *entry.clip;
        Source& from = source(entry.source);
        PoseSampler sampler(from.tree.nodes, from.tree.parents);
        const std::string clipName = clip.mName.C_Str();
        sampler.setClip(clip, warnings);
        const double start = sampler.startTicks(), end = sampler.endTicks();
        const double seconds = (end - start) / ticksPerSecond(clip);
        if (!(seconds <= kMaxClipSeconds))
            fail("clip '" + clipName + "' lasts " + std::to_string(seconds) +
                 " s; longer than ten minutes is taken for a broken file");
        const unsigned frames = SceneConverter::keyframeCount(seconds);
        if (frames < 2)
            fail("clip '" + clipName + "' lasts " + std::to_string(seconds) + " s, shorter than two keyframes at " +
                 std::to_string(static_cast<unsigned>(kKeyframesPerSecond)) + " per second");
        ConvertedClip out;
        out.source = clipName;
        out.target = target;
        out.seconds = seconds;
        out.anim.numBones = static_cast<std::uint32_t>(bones.boneNodes.size());
        const unsigned steps = frames - 1;
        for (unsigned k = 0; k < steps; ++k) {
            const std::vector<aiMatrix4x4> pose = sampler.sample(start + (end - start) * k / steps);
            std::vector<rvformat::Matrix16> frame;
            frame.reserve(bones.boneNodes.size());
            for (std::size_t b = 0; b < bones.boneNodes.size(); ++b) {
                const int node = bones.boneNodes[b], there = from.nodeOfBone[b];
                frame.push_back(node < 0 ? rvformat::identity()
                                         : toGame(placement.toModel * pose[there] * bones.bindInverse[node] *
                                                  placement.fromModel));
            }
            out.anim.frames.push_back(std::move(frame));
        }
        out.anim.frames.push_back(out.anim.frames.front());  // the closing keyframe repeats the first pose
        clips.push_back(std::move(out));
    }
    return clips;
}

}  // namespace

ConvertedModel SceneConverter::convert(const aiScene& scene, const ConvertOptions& options,
                                       const std::string& outputStem, bool withClips,
                                       const std::vector<ClipFile>& clipFiles) {
    checkScene(scene);
    ConvertedModel model;
    const SceneIndex index = indexScene(scene, options, model.warnings);
    const Skeleton skeleton = findSkeleton(scene, index, options);
    const Placement placement = placeInGameSpace(scene, index, skeleton, options);
    const Weights weights = gatherWeights(scene, index, skeleton, model.warnings);
    const Bones bones = numberBones(index, skeleton, weights, options, model.warnings);
    Surfaces surfaces = buildSurfaces(scene, index, skeleton, placement, weights, bones, options, outputStem,
                                      model.warnings);
    warnOfWinding(surfaces.mesh, model.warnings);
    if (withClips) model.clips = sampleClips(scene, index, placement, bones, clipFiles, options, model.warnings);
    model.mesh = std::move(surfaces.mesh);
    model.surfaceColours = std::move(surfaces.colours);
    model.textures = std::move(surfaces.textures);
    model.boneNames = bones.names;
    model.skinned = index.skinned;
    model.scale = placement.scale;
    return model;
}

}  // namespace rvconvert
