/*
 * Builds small skinned characters and turns them into Assimp scenes. makeTubeCharacter generates
 * mesh, skeleton and clips from formulas, while characterFromGameFiles wraps loaded meshes and
 * clips in a made-up skeleton; sceneFromCharacter takes either result. Clip matrices are stored as
 * global pose times inverse bind pose, so the scene builder multiplies by the bind pose again and
 * then divides out the parent to get node-local keys. Bones, nodes and animation channels are tied
 * together by bone name alone, so all three must take it from boneNames.
 */
#include "tests/tools/rvconvert/TestCharacter.h"

#include <cmath>
#include <cstring>

#include <assimp/material.h>

// Transposes while copying: element r * 4 + c lands in row c, column r. The translation in m[12],
// m[13] and m[14] therefore ends up in the last column, where Assimp keeps it.
aiMatrix4x4 toColumn(const rvformat::Matrix16& m) {
    aiMatrix4x4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[c][r] = m[r * 4 + c];
    return out;
}

// Exact inverse of toColumn, so a matrix passed through both comes back unchanged.
rvformat::Matrix16 toRow(const aiMatrix4x4& m) {
    rvformat::Matrix16 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = m[c][r];
    return out;
}

namespace {

aiMatrix4x4 translation(float x, float y, float z) {
    aiMatrix4x4 m;
    aiMatrix4x4::Translation(aiVector3D(x, y, z), m);
    return m;
}

// The angle is in radians and the axis must have unit length.
aiMatrix4x4 rotation(const aiVector3D& axis, float angle) {
    aiMatrix4x4 m;
    aiMatrix4x4::Rotation(angle, axis, m);
    return m;
}

// Assimp's Inverse() overwrites the matrix it is called on, so the argument is taken by value to
// leave the caller's matrix intact.
aiMatrix4x4 inverse(aiMatrix4x4 m) { return m.Inverse(); }

}  // namespace

TestCharacter makeTubeCharacter() {
    TestCharacter ch;
    // boneNames, parents and bindGlobals are parallel arrays indexed by bone; a parent of -1 marks
    // a root.
    ch.boneNames = {"root", "hip", "knee"};
    ch.parents = {-1, 0, 1};
    // Bind poses are in model space, not relative to the parent: the knee's 1.5 is the hip's 1
    // plus the 0.5 offset that the clips below use. The two must stay in step.
    ch.bindGlobals = {aiMatrix4x4(), translation(0, 1, 0), translation(0, 1.5f, 0)};

    // Rings of six vertices from y = 0.5 to 2.0; lower half in "skin.png",
    // upper half in "cloth.tga".
    ch.mesh.influences = {0, 1, 2};
    ch.mesh.surfaces.resize(2);
    ch.mesh.surfaces[0].texture = "skin.png";
    ch.mesh.surfaces[1].texture = "textures/cloth.tga";
    const int rings = 4, around = 6;
    for (int s = 0; s < 2; ++s) {
        rvformat::MeshSurface& surface = ch.mesh.surfaces[s];
        for (int r = 0; r < rings; ++r) {
            // Surface 0 covers y 0.5 to 1.25 and surface 1 covers 1.25 to 2.0. The ring at 1.25
            // exists in both, with equal positions and weights, so the halves stay joined when the
            // tube bends.
            const float y = 0.5f + 0.75f * s + 0.25f * r;
            const float up = (y - 0.5f) / 1.5f;  // 0 at the bottom, 1 at the top
            for (int a = 0; a < around; ++a) {
                const float angle = 2.0f * float(M_PI) * a / around;
                // Weights run parallel to mesh.influences and sum to 1. At y = 1.25, up is 0.5 and
                // the weights are 0, 0.5, 0.5; at y = 2.0 the hip's share drops to 0.
                rvformat::MeshVertex v;
                v.x = 0.3f * std::cos(angle), v.y = y, v.z = 0.3f * std::sin(angle);
                v.a = std::cos(angle), v.b = 0, v.c = std::sin(angle);
                v.u = float(a) / around, v.v = float(r) / (rings - 1);
                // The hip hands over to the knee on the way up; the root,
                // whose motion is the travel, carries no weight.
                v.weights = {0.0f, 1.0f - up, up};
                surface.vertices.push_back(v);
            }
        }
        for (int r = 0; r + 1 < rings; ++r)
            for (int a = 0; a < around; ++a) {
                // The modulo closes the ring: for a = 5 the next vertex is 0 again. Indices count
                // from the start of this surface, not of the whole mesh.
                const std::uint32_t i0 = r * around + a, i1 = r * around + (a + 1) % around;
                const std::uint32_t j0 = i0 + around, j1 = i1 + around;
                // Both triangles of the quad run counterclockwise seen from outside, which matches
                // the outward normals.
                surface.faces.push_back({{i0, j0, j1}});
                surface.faces.push_back({{i0, j1, i1}});
            }
    }

    // Clips: local rotations as periodic functions of the phase, so the
    // last keyframe (phase 2 pi) repeats the first.
    struct Motion { const char* name; unsigned frames; float bob, hipSwing, kneeBend, rootTurn; };
    for (const Motion& motion : {Motion{"Walk", 16, 0.1f, 0.5f, 0.8f, 0.2f}, Motion{"Wave", 9, 0.0f, 0.3f, 1.2f, 0.0f}}) {
        TestClip clip;
        clip.name = motion.name;
        clip.anim.numBones = 3;
        for (unsigned k = 0; k < motion.frames; ++k) {
            // Dividing by frames - 1 puts the last key at exactly one full turn: Walk's k = 15
            // gives 15 / 15. A motion needs at least two frames, or this divides by zero.
            const float phase = 2.0f * float(M_PI) * k / (motion.frames - 1);
            // In each product the rotation applies first and the translation second, so a bone
            // turns about its own joint. At phase 0 all offsets and angles vanish and the globals
            // equal the bind poses.
            const aiMatrix4x4 rootGlobal = translation(0.05f * std::sin(phase), motion.bob * std::sin(phase), 0) *
                                           rotation(aiVector3D(0, 1, 0), motion.rootTurn * std::sin(phase));
            const aiMatrix4x4 hipGlobal = rootGlobal * translation(0, 1, 0) *
                                          rotation(aiVector3D(1, 0, 0), motion.hipSwing * std::sin(phase));
            // (1 - cos) / 2 runs from 0 to 1 and back, so the knee bends one way only, up to
            // kneeBend at half the cycle, whereas the hip swings to both sides.
            const aiMatrix4x4 kneeGlobal = hipGlobal * translation(0, 0.5f, 0) *
                                           rotation(aiVector3D(1, 0, 0), motion.kneeBend * (1 - std::cos(phase)) / 2);
            const aiMatrix4x4 globals[3] = {rootGlobal, hipGlobal, kneeGlobal};
            std::vector<rvformat::Matrix16> frame;
            // Removing the bind pose leaves the matrix that moves a bind-pose vertex straight to
            // its animated place; the first frame is thus identity for every bone.
            for (int b = 0; b < 3; ++b) frame.push_back(toRow(globals[b] * inverse(ch.bindGlobals[b])));
            clip.anim.frames.push_back(frame);
        }
        ch.clips.push_back(clip);
    }
    return ch;
}

// Invents a flat skeleton: bone 0 is the root and the others are its direct children. Bind poses
// stay identity, so the clip matrices serve as global poses unchanged. numBones should cover every
// bone index in the mesh's influences, since higher ones would get no bone in the scene.
TestCharacter characterFromGameFiles(rvformat::MeshData mesh, std::vector<TestClip> clips, unsigned numBones) {
    TestCharacter ch;
    ch.mesh = std::move(mesh);
    ch.clips = std::move(clips);
    for (unsigned b = 0; b < numBones; ++b) {
        ch.boneNames.push_back("bone" + std::to_string(b));
        ch.parents.push_back(b == 0 ? -1 : 0);
        ch.bindGlobals.emplace_back();
    }
    return ch;
}

// Everything allocated with new below is handed to the scene, whose destructor frees it, so the
// arrays must come from new[] and their counts must match.
std::unique_ptr<aiScene> sceneFromCharacter(const TestCharacter& ch) {
    auto scene = std::make_unique<aiScene>();
    const unsigned numBones = static_cast<unsigned>(ch.boneNames.size());
    const unsigned numSurfaces = static_cast<unsigned>(ch.mesh.surfaces.size());

    scene->mNumMaterials = numSurfaces;
    scene->mMaterials = new aiMaterial*[numSurfaces];
    scene->mNumMeshes = numSurfaces;
    scene->mMeshes = new aiMesh*[numSurfaces];
    // Surface, material and mesh share the index s, which is what mMaterialIndex relies on.
    for (unsigned s = 0; s < numSurfaces; ++s) {
        const rvformat::MeshSurface& surface = ch.mesh.surfaces[s];
        auto* material = new aiMaterial;
        aiString name("material" + std::to_string(s));
        material->AddProperty(&name, AI_MATKEY_NAME);
        if (!surface.texture.empty()) {
            aiString texture(surface.texture);
            material->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));
        }
        scene->mMaterials[s] = material;

        auto* mesh = new aiMesh;
        mesh->mName = aiString("surface" + std::to_string(s));
        mesh->mMaterialIndex = s;
        mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        const unsigned numVerts = static_cast<unsigned>(surface.vertices.size());
        mesh->mNumVertices = numVerts;
        mesh->mVertices = new aiVector3D[numVerts];
        mesh->mNormals = new aiVector3D[numVerts];
        mesh->mTextureCoords[0] = new aiVector3D[numVerts];
        mesh->mNumUVComponents[0] = 2;
        for (unsigned v = 0; v < numVerts; ++v) {
            const rvformat::MeshVertex& in = surface.vertices[v];
            mesh->mVertices[v] = aiVector3D(in.x, in.y, in.z);
            mesh->mNormals[v] = aiVector3D(in.a, in.b, in.c);
            mesh->mTextureCoords[0][v] = aiVector3D(in.u, in.v, 0);
        }
        mesh->mNumFaces = static_cast<unsigned>(surface.faces.size());
        mesh->mFaces = new aiFace[mesh->mNumFaces];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const auto& indices = surface.faces[f].indices;
            mesh->mFaces[f].mNumIndices = static_cast<unsigned>(indices.size());
            mesh->mFaces[f].mIndices = new unsigned[indices.size()];
            // The byte copy requires the source indices to be as wide as unsigned.
            std::memcpy(mesh->mFaces[f].mIndices, indices.data(), indices.size() * sizeof(unsigned));
        }
        // One bone per skeleton bone that this surface's vertices use; the
        // first surface names every bone of the skeleton, as a modelling
        // tool's skin lists all its joints, weighted or not.
        std::vector<aiBone*> bones;
        // With no influences the mesh gets no bones and stays rigid.
        for (unsigned b = 0; b < numBones && !ch.mesh.influences.empty(); ++b) {
            std::vector<aiVertexWeight> weights;
            for (std::size_t k = 0; k < ch.mesh.influences.size(); ++k) {
                // influences maps a weight slot k to a skeleton bone, so the slots are searched
                // for those that feed bone b. Zero weights are dropped.
                if (ch.mesh.influences[k] != b) continue;
                for (unsigned v = 0; v < numVerts; ++v)
                    if (k < surface.vertices[v].weights.size() && surface.vertices[v].weights[k] != 0.0f)
                        weights.emplace_back(v, surface.vertices[v].weights[k]);
            }
            // For the tube, the root has no weights: surface 0 still lists it with an empty weight
            // list, and surface 1 leaves it out.
            if (weights.empty() && s > 0) continue;
            auto* bone = new aiBone;
            bone->mName = aiString(ch.boneNames[b]);
            aiMatrix4x4 offset = ch.bindGlobals[b];
            // The offset matrix takes a vertex from mesh space to the bone's own space in the bind
            // pose.
            bone->mOffsetMatrix = offset.Inverse();
            bone->mNumWeights = static_cast<unsigned>(weights.size());
            if (!weights.empty()) {
                bone->mWeights = new aiVertexWeight[weights.size()];
                std::copy(weights.begin(), weights.end(), bone->mWeights);
            }
            bones.push_back(bone);
        }
        mesh->mNumBones = static_cast<unsigned>(bones.size());
        if (!bones.empty()) {
            mesh->mBones = new aiBone*[bones.size()];
            std::copy(bones.begin(), bones.end(), mesh->mBones);
        }
        scene->mMeshes[s] = mesh;
    }

    // Nodes: Scene -> { Character (the meshes), bone tree }.
    std::vector<aiNode*> boneNodes(numBones);
    for (unsigned b = 0; b < numBones; ++b) {
        boneNodes[b] = new aiNode(ch.boneNames[b]);
        // Node transforms are relative to the parent, so the parent's global is divided out. For
        // the knee this turns height 1.5 under a hip at 1 into a local offset of 0.5.
        aiMatrix4x4 local = ch.bindGlobals[b];
        if (ch.parents[b] >= 0) {
            aiMatrix4x4 parentInverse = ch.bindGlobals[ch.parents[b]];
            local = parentInverse.Inverse() * local;
        }
        boneNodes[b]->mTransformation = local;
    }
    auto* root = new aiNode("Scene");
    auto* meshNode = new aiNode("Character");
    meshNode->mNumMeshes = numSurfaces;
    meshNode->mMeshes = new unsigned[numSurfaces];
    for (unsigned s = 0; s < numSurfaces; ++s) meshNode->mMeshes[s] = s;
    std::vector<std::vector<aiNode*>> children(numBones);
    std::vector<aiNode*> top = {meshNode};
    // Children are gathered per parent first because mChildren needs its final size when
    // allocated. Parents may therefore come after their children in the bone order. Bones without
    // a parent join the mesh node under the scene root.
    for (unsigned b = 0; b < numBones; ++b) (ch.parents[b] >= 0 ? children[ch.parents[b]] : top).push_back(boneNodes[b]);
    auto adopt = [](aiNode* parent, const std::vector<aiNode*>& kids) {
        if (kids.empty()) return;
        parent->mNumChildren = static_cast<unsigned>(kids.size());
        parent->mChildren = new aiNode*[kids.size()];
        for (std::size_t i = 0; i < kids.size(); ++i) {
            parent->mChildren[i] = kids[i];
            kids[i]->mParent = parent;
        }
    };
    adopt(root, top);
    for (unsigned b = 0; b < numBones; ++b) adopt(boneNodes[b], children[b]);
    scene->mRootNode = root;

    // Clips: each bone's local transform at every keyframe.
    scene->mNumAnimations = static_cast<unsigned>(ch.clips.size());
    scene->mAnimations = ch.clips.empty() ? nullptr : new aiAnimation*[ch.clips.size()];
    for (std::size_t c = 0; c < ch.clips.size(); ++c) {
        const TestClip& clip = ch.clips[c];
        auto* anim = new aiAnimation;
        anim->mName = aiString(clip.name);
        // One keyframe is one tick, so Walk's 16 frames last 15 ticks, or one second.
        anim->mTicksPerSecond = 15.0;
        const unsigned frames = static_cast<unsigned>(clip.anim.frames.size());
        // The test keeps an empty clip from wrapping the unsigned subtraction around.
        anim->mDuration = frames > 0 ? frames - 1 : 0;
        anim->mNumChannels = numBones;
        anim->mChannels = new aiNodeAnim*[numBones];
        for (unsigned b = 0; b < numBones; ++b) {
            auto* channel = new aiNodeAnim;
            channel->mNodeName = aiString(ch.boneNames[b]);
            channel->mNumPositionKeys = channel->mNumRotationKeys = channel->mNumScalingKeys = frames;
            channel->mPositionKeys = new aiVectorKey[frames];
            channel->mRotationKeys = new aiQuatKey[frames];
            channel->mScalingKeys = new aiVectorKey[frames];
            for (unsigned k = 0; k < frames; ++k) {
                // Undoes the storage form: stored matrix times bind pose gives the bone's global
                // pose. A bone beyond the end of the frame's list falls back to identity and so
                // rests in its bind pose.
                auto global = [&](unsigned bone) {
                    const rvformat::Matrix16 m = bone < clip.anim.frames[k].size() ? clip.anim.frames[k][bone]
                                                                                   : rvformat::identity();
                    return toColumn(m) * ch.bindGlobals[bone];
                };
                aiMatrix4x4 local = global(b);
                // The parent's pose comes from the same keyframe k, since the local transform must
                // be relative to where the parent is at that moment.
                if (ch.parents[b] >= 0) {
                    aiMatrix4x4 parentInverse = global(ch.parents[b]);
                    local = parentInverse.Inverse() * local;
                }
                aiVector3D scaling, position;
                aiQuaternion rotation;
                // Keys hold only scaling, rotation and position, so a shear in the local matrix
                // would not survive this step.
                local.Decompose(scaling, rotation, position);
                channel->mPositionKeys[k] = aiVectorKey(k, position);
                channel->mRotationKeys[k] = aiQuatKey(k, rotation);
                channel->mScalingKeys[k] = aiVectorKey(k, scaling);
            }
            anim->mChannels[b] = channel;
        }
        scene->mAnimations[c] = anim;
    }
    return scene;
}
