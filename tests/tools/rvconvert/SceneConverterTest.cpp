// The conversion of imported scenes, in memory: skeleton, weights, surfaces,
// orientation and scale, clip sampling and the refusal of broken scenes.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include <assimp/material.h>

#include "tools/rvconvert/SceneConverter.h"
#include "tests/tools/rvconvert/TestCharacter.h"
#include "tools/rvconvert/TextureExporter.h"
#include "tests/tools/rvconvert/PoseCheck.h"
#include "tests/tools/rvconvert/ToolRun.h"

namespace {

using rvconvert::Axis;
using rvconvert::ConvertedModel;
using rvconvert::ConvertOptions;
using rvconvert::SceneConverter;

// Options that leave the model's height as it is: these tests follow
// positions through the conversion.
ConvertOptions asPlaced() {
    ConvertOptions options;
    // With floor handling on, the model's height could change, and expected positions taken from
    // the source would no longer fit.
    options.floor = false;
    return options;
}

// The name "Model" shows up in results: an embedded texture becomes "Model_0.png".
ConvertedModel convert(const aiScene& scene, const ConvertOptions& options = asPlaced()) {
    return SceneConverter::convert(scene, options, "Model");
}

// The error a conversion gives, or "" when it converts.
std::string conversionError(const aiScene& scene, const ConvertOptions& options = asPlaced()) {
    // Only std::runtime_error counts as a refusal. Another kind of exception escapes and fails the
    // test that called.
    try {
        convert(scene, options);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// A line matches when it contains the text, so tests can quote the telling part of a warning
// without its full wording.
bool mentions(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// Linear blend skinning of one vertex by one keyframe, without the game's
// root handling: what the matrices say.
aiVector3D skin(const rvformat::MeshData& mesh, const rvformat::MeshVertex& v, const rvformat::AnimData& anim,
                unsigned keyframe) {
    aiVector3D out(0, 0, 0);
    for (std::size_t k = 0; k < mesh.influences.size(); ++k) {
        // A weight list shorter than the influences counts as zeros at its end. A vertex with no
        // weights at all therefore lands at the origin.
        const float w = k < v.weights.size() ? v.weights[k] : 0.0f;
        if (w == 0.0f) continue;
        // Weights are stored by slot, and influences turns a slot into a bone: with influences {1,
        // 2}, the weight in slot 1 belongs to bone 2.
        const rvformat::Matrix16& m = anim.frames[keyframe][mesh.influences[k]];
        // Vectors are rows multiplied from the left, so the translation sits in elements 12 to 14.
        // A matrix that is the identity except for a 5 in element 12 moves x by 5.
        out += w * aiVector3D(v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13],
                              v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14]);
    }
    return out;
}

void expectNear(const aiVector3D& a, const aiVector3D& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A skeleton of `bones` bones, each a child of bone 0, the first `weighted`
// of bones 1.. each carrying one triangle; one clip "Idle" of 3 keyframes.
TestCharacter fanCharacter(unsigned bones, unsigned weighted) {
    rvformat::MeshData mesh;
    mesh.surfaces.resize(1);
    mesh.surfaces[0].texture = "fan.png";
    // Slot i holds bone i + 1. Bone 0 gets no slot, which makes the root weightless unless a test
    // adds one.
    for (unsigned b = 1; b <= weighted; ++b) mesh.influences.push_back(b);
    for (unsigned i = 0; i < weighted; ++i) {
        const std::uint32_t first = static_cast<std::uint32_t>(mesh.surfaces[0].vertices.size());
        for (int corner = 0; corner < 3; ++corner) {
            rvformat::MeshVertex v;
            // Triangle 2 has its corners at (2, 0, 0), (3, 0, 0) and (2, 1, 0). They run
            // counter-clockwise seen from +Z, in agreement with the normal, which the winding test
            // depends on.
            v.x = float(i) + (corner == 1 ? 1.0f : 0.0f), v.y = corner == 2 ? 1.0f : 0.0f, v.c = 1;
            v.weights.assign(weighted, 0.0f);
            // Each corner hangs on the one bone of its triangle, so vertex 3 * i belongs wholly to
            // bone i + 1. Several tests find their vertex by this rule.
            v.weights[i] = 1.0f;
            mesh.surfaces[0].vertices.push_back(v);
        }
        mesh.surfaces[0].faces.push_back({{first, first + 1, first + 2}});
    }
    TestClip idle{"Idle", {}};
    idle.anim.numBones = bones;
    // Identity matrices hold the mesh still, so movement in a converted clip comes from keys that
    // a test has put in.
    idle.anim.frames.assign(3, std::vector<rvformat::Matrix16>(bones, rvformat::identity()));
    return characterFromGameFiles(mesh, {idle}, bones);
}

TEST(SceneConverterSkeleton, BonesFollowTheTreeWithTheCommonAncestorFirst) {
    const auto scene = sceneFromCharacter(makeTubeCharacter());
    const ConvertedModel model = convert(*scene);
    EXPECT_TRUE(model.skinned);
    EXPECT_EQ(model.boneNames, (std::vector<std::string>{"root", "hip", "knee"}));
    // Influences are positions in boneNames, so 1 is the hip and 2 the knee.
    EXPECT_EQ(model.mesh.influences, (std::vector<std::uint32_t>{1, 2}));  // the root carries no weight
    ASSERT_EQ(model.clips.size(), 2u);
    EXPECT_EQ(model.clips[0].anim.numBones, 3u);
}

TEST(SceneConverterSkeleton, InfluenceSlotsListOnlyTheBonesThatCarryWeight) {
    TestCharacter ch = makeTubeCharacter();
    // The source keeps its three influence slots and only the weights change, so the converter has
    // to drop the unused slots from the weights it finds, not from the list it is given.
    for (auto& surface : ch.mesh.surfaces)
        for (auto& v : surface.vertices) v.weights = {0.0f, 1.0f, 0.0f};  // the hip alone
    const auto scene = sceneFromCharacter(ch);
    const ConvertedModel model = convert(*scene);
    EXPECT_EQ(model.boneNames, (std::vector<std::string>{"root", "hip", "knee"}));  // the skeleton stays whole
    EXPECT_EQ(model.mesh.influences, (std::vector<std::uint32_t>{1}));              // but only the hip skins
    for (const auto& surface : model.mesh.surfaces)
        for (const auto& v : surface.vertices) EXPECT_EQ(v.weights, (std::vector<float>{1.0f}));
}

// bones counts the whole skeleton including the root; weighted counts those that carry a triangle.
struct BoneLimitCase {
    unsigned bones, weighted;
    unsigned expectBones;  // 0: refused
};

class SceneConverterBoneLimit : public testing::TestWithParam<BoneLimitCase> {};

TEST_P(SceneConverterBoneLimit, MergesWeightlessBonesAndRefusesTooManyWeighted) {
    const BoneLimitCase c = GetParam();
    const auto scene = sceneFromCharacter(fanCharacter(c.bones, c.weighted));
    // The root needs a place even without weight, so 49 weighted bones make 50 in the message and
    // are refused.
    if (c.expectBones == 0) {
        const std::string error = conversionError(*scene);
        EXPECT_EQ(error, "the skeleton needs " + std::to_string(c.weighted + 1) + " bones in the file (" +
                             std::to_string(c.weighted) + " that carry weights and the root); the game animates at most 49");
        return;
    }
    const ConvertedModel model = convert(*scene);
    EXPECT_EQ(model.boneNames.size(), c.expectBones);
    EXPECT_EQ(model.boneNames.front(), "bone0");
    EXPECT_EQ(model.clips.at(0).anim.numBones, c.expectBones);
    // The warning has to appear exactly when bones were lost: going from 80 to 49 warns, while 49
    // kept as 49 must stay silent.
    EXPECT_EQ(mentions(model.warnings, "merged"), c.expectBones < c.bones);
    // Every influence slot still names the bone of its triangle.
    const auto& vertices = model.mesh.surfaces.at(0).vertices;
    // Merging renumbers the bones, so the check goes by name: from the slot with the full weight,
    // through influences, to the bone's name. Vertex 3 * i is the first corner of triangle i.
    for (unsigned i = 0; i < c.weighted; ++i) {
        const auto& w = vertices[3 * i].weights;
        const auto slot = std::find(w.begin(), w.end(), 1.0f) - w.begin();
        EXPECT_EQ(model.boneNames[model.mesh.influences[slot]], "bone" + std::to_string(i + 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SceneConverterBoneLimit,
                         testing::Values(BoneLimitCase{49, 48, 49},   // exactly the limit: kept whole
                                         BoneLimitCase{50, 49, 0},    // one over, with nothing to merge
                                         BoneLimitCase{60, 30, 31},   // weightless ones merged, root kept
                                         BoneLimitCase{80, 48, 49},   // merged down to the limit
                                         BoneLimitCase{60, 49, 0},    // 49 weighted + the root: one too many
                                         BoneLimitCase{70, 69, 0}));

// A root that carries weight needs the fixed bone in front of it, which
// counts: 48 weighted bones and a weighted root fit in 49 nodes but not in
// the file.
TEST(SceneConverterBoneLimit, AWeightedRootsFixedBoneCounts) {
    // These two counts lie on either side of the limit: a fixed bone, the root and 47 others make
    // 49, and one more makes 50.
    for (unsigned weighted : {47u, 48u}) {
        SCOPED_TRACE(weighted);
        TestCharacter ch = fanCharacter(weighted + 1, weighted);
        // Every vertex gets a zero for the new slot, because the weight lists must stay as long as
        // the influences.
        for (auto& v : ch.mesh.surfaces[0].vertices) v.weights.push_back(0.0f);
        ch.mesh.influences.push_back(0);  // the root, in a slot of its own
        // The first corner moves wholly from bone 1 to the root. The other two corners of that
        // triangle still hang on bone 1, so bone 1 keeps its weight and the count rises by one.
        ch.mesh.surfaces[0].vertices[0].weights.back() = 1.0f;
        ch.mesh.surfaces[0].vertices[0].weights[0] = 0.0f;
        const auto scene = sceneFromCharacter(ch);
        if (weighted == 47) {
            EXPECT_EQ(convert(*scene).boneNames.size(), 49u);  // origin, root and 47
        } else {
            // The 49 in the message are the 48 weighted bones and the root itself; the fixed bone
            // in front brings the total to 50.
            EXPECT_EQ(conversionError(*scene), "the skeleton needs 50 bones in the file (49 that carry weights and a "
                                               "fixed root); the game animates at most 49");
        }
    }
}

// The four largest weights add up to 0.90, so after the 0.06 and 0.04 are dropped, 0.30 becomes
// 0.333 and 0.15 becomes 0.167.
TEST(SceneConverterWeights, KeepsTheFourLargestRenormalisedToOne) {
    TestCharacter ch = fanCharacter(7, 6);
    auto& first = ch.mesh.surfaces[0].vertices[0];
    // Only this vertex is spread over six bones. The other triangles still hang on bones 5 and 6,
    // so these keep their slots and their zeros can be checked below.
    first.weights = {0.30f, 0.25f, 0.20f, 0.15f, 0.06f, 0.04f};
    const auto scene = sceneFromCharacter(ch);
    const ConvertedModel model = convert(*scene);
    const auto& w = model.mesh.surfaces[0].vertices[0].weights;
    float sum = 0;
    unsigned nonzero = 0;
    for (std::size_t k = 0; k < w.size(); ++k) {
        sum += w[k];
        // The comparison adds 1 for a weight that is not exactly zero, so a dropped weight must be
        // a true zero and not a small remainder.
        nonzero += w[k] != 0.0f;
        const std::string bone = model.boneNames[model.mesh.influences[k]];
        if (bone == "bone1") {
            EXPECT_NEAR(w[k], 0.30f / 0.90f, 1e-6f);
        } else if (bone == "bone4") {
            EXPECT_NEAR(w[k], 0.15f / 0.90f, 1e-6f);
        } else if (bone == "bone5" || bone == "bone6") {
            EXPECT_EQ(w[k], 0.0f) << bone;
        }
    }
    EXPECT_EQ(nonzero, 4u);
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_TRUE(mentions(model.warnings, "more than 4 weights"));
}

TEST(SceneConverterWeights, WeightsThatDoNotSumToOneAreRenormalised) {
    TestCharacter ch = fanCharacter(3, 2);
    ch.mesh.surfaces[0].vertices[0].weights = {0.2f, 0.2f};
    const auto scene = sceneFromCharacter(ch);
    const ConvertedModel model = convert(*scene);
    // Exact equality is fair here: 0.2 divided by twice itself is exactly 0.5 in floating point.
    EXPECT_EQ(model.mesh.surfaces[0].vertices[0].weights, (std::vector<float>{0.5f, 0.5f}));
}

TEST(SceneConverterWeights, WeightsThatAreNotFiniteCountAsZeroAndAreNamedOnce) {
    TestCharacter ch = fanCharacter(3, 2);
    ch.mesh.surfaces[0].vertices[0].weights = {0.5f, 0.5f};
    // The three values fail in different ways: an infinite sum turns the other weights into zero,
    // and a NaN spreads to whatever is added to it. The converter has to drop them before it sums.
    for (float bad : {INFINITY, -INFINITY, std::nanf("")}) {
        SCOPED_TRACE(bad);
        // The scene is built anew for each value, so one damaged weight never adds to the next and
        // the warning can speak of 1 weight.
        const auto scene = sceneFromCharacter(ch);
        // Vertex 0 is weighed by both bones; its first weight made non-finite.
        bool changed = false;
        // The const reference protects the mesh object but not the arrays its pointers lead to, so
        // the weight can still be changed through it.
        const aiMesh& mesh = *scene->mMeshes[0];
        for (unsigned b = 0; b < mesh.mNumBones && !changed; ++b)
            for (unsigned w = 0; w < mesh.mBones[b]->mNumWeights && !changed; ++w)
                if (mesh.mBones[b]->mWeights[w].mVertexId == 0) {
                    mesh.mBones[b]->mWeights[w].mWeight = bad;
                    changed = true;
                }
        ASSERT_TRUE(changed);
        const ConvertedModel model = convert(*scene);
        const auto& weights = model.mesh.surfaces[0].vertices[0].weights;
        // Both bones keep their slots because the other two corners of their triangles still carry
        // good weights.
        ASSERT_EQ(weights.size(), 2u);
        // The remaining 0.5 is renormalised to exactly 1, so the vertex follows one bone instead
        // of being pulled halfway to the origin.
        EXPECT_EQ(weights[0] + weights[1], 1.0f);  // the other bone alone
        EXPECT_TRUE(weights[0] == 0.0f || weights[1] == 0.0f);
        // Exactly one such line is allowed, so a warning repeated in another pass over the weights
        // would fail here.
        EXPECT_EQ(std::count(model.warnings.begin(), model.warnings.end(),
                             "1 weight is not a finite number; it counts as 0"),
                  1);
    }
}

// With no weight at all, skinning would add up nothing and collapse the vertex to the origin. The
// root has to take it over with the full weight.
TEST(SceneConverterWeights, AVertexWithoutWeightFollowsTheSkeletonRoot) {
    TestCharacter ch = makeTubeCharacter();
    ch.mesh.surfaces[0].vertices[5].weights = {0.0f, 0.0f, 0.0f};
    const auto scene = sceneFromCharacter(ch);
    const ConvertedModel model = convert(*scene);
    EXPECT_TRUE(mentions(model.warnings, "1 skinned vertices had no weight"));
    const auto& w = model.mesh.surfaces[0].vertices[5].weights;
    float sum = 0;
    for (std::size_t k = 0; k < w.size(); ++k) {
        sum += w[k];
        if (w[k] != 0.0f) {
            // The bone is looked up by name because a root that carries weight need not be bone 0.
            EXPECT_EQ(model.boneNames[model.mesh.influences[k]], "root");
        }
    }
    EXPECT_EQ(sum, 1.0f);  // never skinned to the origin
}

TEST(SceneConverterSkeleton, AWeightedRootKeepsItsMotionInTheGame) {
    // The root carries the bottom ring: its bob and sway are part of the pose.
    // The game takes bone 0's translation out of every keyframe, so the
    // converted skeleton needs a fixed bone 0 in front of the root.
    TestCharacter ch = makeTubeCharacter();
    // Six vertices are shared equally by root and hip, so half of the root's motion shows in their
    // pose and its loss would move them visibly.
    for (int v = 0; v < 6; ++v) ch.mesh.surfaces[0].vertices[v].weights = {0.5f, 0.5f, 0.0f};
    const auto scene = sceneFromCharacter(ch);
    const ConvertedModel model = convert(*scene);
    EXPECT_EQ(model.boneNames, (std::vector<std::string>{"origin", "root", "hip", "knee"}));
    // The game removes bone 0's translation, so a bone that stays at the identity leaves it
    // nothing to take away.
    for (const auto& frame : model.clips[0].anim.frames) EXPECT_EQ(frame[0], rvformat::identity());

    ScratchDir dir;
    // The result goes through real files because poseAt loads by path, and only the game's model
    // shows what its root handling does.
    ASSERT_TRUE(rvformat::writeFile(dir / "m.rvm", rvformat::encodeMesh(model.mesh)));
    ASSERT_TRUE(rvformat::writeFile(dir / "m.rva", rvformat::encodeAnim(model.clips[0].anim)));
    for (unsigned k : {4u, 12u}) {
        const PosedModel posed = poseAt(dir / "m.rvm", dir / "m.rva", k);
        // Index 2 means mesh vertex 2 as long as faces draw the vertices before it, since poseAt
        // leaves undrawn ones out of its list.
        const PosedVertex& bottom = posed.at("skin.png").at(2);
        // The expected position comes from the unconverted character and the plain matrices, with
        // no root handling, so it still holds the root's full motion.
        const aiVector3D want = skin(ch.mesh, ch.mesh.surfaces[0].vertices[2], ch.clips[0].anim, k);
        expectNear(aiVector3D(bottom.pos[0], bottom.pos[1], bottom.pos[2]), want);
    }
}

TEST(SceneConverterWeights, AnUnskinnedMeshUnderABoneMovesRigidlyWithIt) {
    const TestCharacter ch = makeTubeCharacter();
    auto scene = sceneFromCharacter(ch);
    // A hat: one triangle placed under the knee node, 0.5 above it.
    auto* hat = new aiMesh;
    hat->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    hat->mNumVertices = 3;
    // The scene frees its meshes and their arrays when it is destroyed, so everything hung into it
    // here has to come from new.
    hat->mVertices = new aiVector3D[3]{{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}};
    hat->mNumFaces = 1;
    hat->mFaces = new aiFace[1];
    hat->mFaces[0].mNumIndices = 3;
    hat->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
    hat->mMaterialIndex = 0;
    // The array of mesh pointers cannot grow, so a longer one takes over the two existing
    // pointers. Deleting the old array frees only the array and leaves the meshes alive.
    aiMesh** meshes = new aiMesh*[3]{scene->mMeshes[0], scene->mMeshes[1], hat};
    delete[] scene->mMeshes;
    scene->mMeshes = meshes;
    scene->mNumMeshes = 3;
    aiNode* knee = scene->mRootNode->FindNode("knee");
    auto* hatNode = new aiNode("hat");
    aiMatrix4x4::Translation(aiVector3D(0, 0.5f, 0), hatNode->mTransformation);
    hatNode->mNumMeshes = 1;
    hatNode->mMeshes = new unsigned[1]{2};
    // The tree is linked both ways, parent and child list. With one direction missing, a walk up
    // from the hat would not pass through the knee.
    hatNode->mParent = knee;
    // The child list is set outright and not extended, which relies on the knee being the end of
    // its chain.
    knee->mNumChildren = 1;
    knee->mChildren = new aiNode*[1]{hatNode};

    const ConvertedModel model = convert(*scene);
    const auto& surface = model.mesh.surfaces[0];  // material 0 is shared with the hat
    // The hat's mesh comes last, so its three vertices close the surface. The third from the end
    // is its corner at the node's own origin.
    const rvformat::MeshVertex& tip = surface.vertices[surface.vertices.size() - 3];
    EXPECT_NEAR(tip.y, 2.0f, 1e-6f);  // knee at 1.5, hat 0.5 above it
    // Skinned with the knee alone: wherever the knee goes, the hat goes.
    const rvformat::AnimData& walk = model.clips[0].anim;
    for (unsigned k : {3u, 7u}) {
        // Bone 2 is the knee in the order root, hip, knee. The product below uses its matrix
        // alone, so a share of weight on another bone would show as a difference.
        const rvformat::Matrix16& knee = walk.frames[k][2];
        const aiVector3D expected(tip.x * knee[0] + tip.y * knee[4] + tip.z * knee[8] + knee[12],
                                  tip.x * knee[1] + tip.y * knee[5] + tip.z * knee[9] + knee[13],
                                  tip.x * knee[2] + tip.y * knee[6] + tip.z * knee[10] + knee[14]);
        expectNear(skin(model.mesh, tip, walk, k), expected);
    }
}

TEST(SceneConverterStatic, AModelWithoutSkinIsStaticAndItsClipsAreLeftOut) {
    TestCharacter ch = makeTubeCharacter();
    // Both have to go: the influences list the bones, and the weights tie vertices to them. The
    // skeleton and its clips stay in the scene, so the converter must see for itself that nothing
    // is skinned.
    ch.mesh.influences.clear();
    for (auto& surface : ch.mesh.surfaces)
        for (auto& v : surface.vertices) v.weights.clear();
    const auto scene = sceneFromCharacter(ch);
    const ConvertedModel model = convert(*scene);
    EXPECT_FALSE(model.skinned);
    EXPECT_TRUE(model.mesh.influences.empty());
    EXPECT_TRUE(model.clips.empty());
    EXPECT_TRUE(mentions(model.warnings, "2 clip(s) are not converted"));
    for (const auto& surface : model.mesh.surfaces)
        for (const auto& v : surface.vertices) EXPECT_TRUE(v.weights.empty());

    ConvertOptions choose = asPlaced();
    // Unasked, the clips are dropped with a warning. Asking for one by name turns the same
    // situation into an error, because the request cannot be met.
    choose.clips = {{"Walk", "Walk"}};
    EXPECT_NE(conversionError(*scene, choose).find("without a skin"), std::string::npos);
}

TEST(SceneConverterStatic, StaticOptionKeepsTheBindPoseOfASkinnedModel) {
    const TestCharacter ch = makeTubeCharacter();
    const auto scene = sceneFromCharacter(ch);
    ConvertOptions options = asPlaced();
    options.staticModel = true;
    const ConvertedModel model = convert(*scene, options);
    EXPECT_FALSE(model.skinned);
    EXPECT_TRUE(model.mesh.influences.empty());
    EXPECT_TRUE(model.clips.empty());
    // The exact comparison shows that the vertex was carried over and not put through a pose or a
    // scale that would leave rounding behind.
    EXPECT_EQ(model.mesh.surfaces[1].vertices[4].y, ch.mesh.surfaces[1].vertices[4].y);
}

TEST(SceneConverterSurfaces, OneSurfacePerMaterialNamedByTheTexturesBaseName) {
    auto scene = sceneFromCharacter(makeTubeCharacter());
    // A third mesh that reuses material 0 joins surface 0.
    scene->mMeshes[1]->mMaterialIndex = 0;
    // Material 1 is no longer used by a mesh and must not leave an empty surface behind. The two
    // meshes have 24 vertices each, hence the 48.
    const ConvertedModel model = convert(*scene);
    ASSERT_EQ(model.mesh.surfaces.size(), 1u);
    EXPECT_EQ(model.mesh.surfaces[0].texture, "skin.png");
    EXPECT_EQ(model.mesh.surfaces[0].vertices.size(), 48u);
    // Faces of the second mesh point at its own vertices, after the first's.
    EXPECT_EQ(model.mesh.surfaces[0].faces.back().indices[0] >= 24, true);
    for (const auto& face : model.mesh.surfaces[0].faces)
        for (std::uint32_t i : face.indices) EXPECT_LT(i, 48u);
}

TEST(SceneConverterSurfaces, TexturesGetDistinctBaseNamesAndEmbeddedOnesTheModelsName) {
    auto scene = sceneFromCharacter(makeTubeCharacter());
    aiString elsewhere("other/dir/skin.png");  // same base name, another image
    // The old path is removed before the new one is added, so the material names a single diffuse
    // texture.
    scene->mMaterials[1]->RemoveProperty(AI_MATKEY_TEXTURE_DIFFUSE(0));
    scene->mMaterials[1]->AddProperty(&elsewhere, AI_MATKEY_TEXTURE_DIFFUSE(0));
    ConvertedModel model = convert(*scene);
    EXPECT_EQ(model.mesh.surfaces[0].texture, "skin.png");
    // Surfaces name their image without its folder, so two different files called skin.png need a
    // number to stay apart.
    EXPECT_EQ(model.mesh.surfaces[1].texture, "skin_2.png");

    auto* image = new aiTexture;
    image->mWidth = 4;
    // In assimp a height of 0 marks an image in a compressed file format, and the width then gives
    // its size in bytes, 4 here.
    image->mHeight = 0;
    std::strcpy(image->achFormatHint, "png");
    image->pcData = reinterpret_cast<aiTexel*>(new unsigned char[4]{'P', 'N', 'G', '!'});
    scene->mNumTextures = 1;
    scene->mTextures = new aiTexture*[1]{image};
    // A path of "*0" is assimp's way to name the first embedded texture instead of a file.
    aiString embedded("*0");
    scene->mMaterials[1]->RemoveProperty(AI_MATKEY_TEXTURE_DIFFUSE(0));
    scene->mMaterials[1]->AddProperty(&embedded, AI_MATKEY_TEXTURE_DIFFUSE(0));
    model = convert(*scene);
    EXPECT_EQ(model.mesh.surfaces[1].texture, "Model_0.png");
    ASSERT_EQ(model.textures.size(), 2u);
    // The index ties the surface's texture to the scene's embedded image, which prepare() needs to
    // fetch its bytes.
    EXPECT_EQ(model.textures[1].embedded, 0);

    ScratchDir dir;
    std::vector<std::string> warnings;
    // Besides returning the images to write, prepare() renames the textures in the model, so the
    // surfaces have to be read again after the call.
    const std::vector<rvconvert::ImageFile> images =
        rvconvert::TextureExporter::prepare(*scene, model, dir / "model.glb", "Model", warnings);
    // "PNG!" does not decode and skin.png is not beside the model: both
    // surfaces are drawn in their colour (the test materials give none: white).
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].name, "Model_colour_ffffff.png");
    EXPECT_EQ(model.mesh.surfaces[0].texture, "Model_colour_ffffff.png");
    EXPECT_EQ(model.mesh.surfaces[1].texture, "Model_colour_ffffff.png");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(mentions(warnings, "skin.png"));
    EXPECT_TRUE(mentions(warnings, "embedded image 0 (Model_0.png) does not decode"));
}

TEST(SceneConverterSurfaces, RawEmbeddedTexelsBecomeATopDownTga) {
    const aiTexel texels[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};  // b, g, r, a
    const std::vector<unsigned char> tga = rvconvert::TextureExporter::encodeTga(texels, 2, 1);
    // A TGA header takes 18 bytes, followed by two texels of 4 bytes each.
    ASSERT_EQ(tga.size(), 18u + 8u);
    EXPECT_EQ(tga[2], 2);    // uncompressed true colour
    EXPECT_EQ(tga[12], 2);   // width
    EXPECT_EQ(tga[14], 1);   // height
    EXPECT_EQ(tga[16], 32);  // bits per pixel
    EXPECT_EQ(tga[17], 0x28);  // 8 alpha bits, origin at the top
    // TGA stores pixels as blue, green, red and alpha, the order of aiTexel, so the bytes pass
    // through unchanged.
    EXPECT_EQ(std::vector<unsigned char>(tga.begin() + 18, tga.end()),
              (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// in is a position in the source's axes, and out is where it must lie once up has become +Y and
// facing +Z.
struct TurnCase {
    Axis up, facing;
    aiVector3D in, out;
};

class SceneConverterTurn : public testing::TestWithParam<TurnCase> {};

TEST_P(SceneConverterTurn, TurnsPositionsAndPosesAlike) {
    const TurnCase c = GetParam();
    TestCharacter ch = makeTubeCharacter();
    rvformat::MeshVertex& probe = ch.mesh.surfaces[0].vertices[0];
    // One vertex is moved to the probe position. The pose check further down uses a vertex of the
    // other surface, which this leaves alone.
    probe.x = c.in.x, probe.y = c.in.y, probe.z = c.in.z;
    const auto scene = sceneFromCharacter(ch);
    ConvertOptions options = asPlaced();
    options.up = c.up;
    options.facing = c.facing;
    const ConvertedModel model = convert(*scene, options);
    // Reading vertex 0 back relies on the converter keeping the order of vertices within a
    // surface.
    const rvformat::MeshVertex& turned = model.mesh.surfaces[0].vertices[0];
    expectNear(aiVector3D(turned.x, turned.y, turned.z), c.out);

    // The pose of the turned model is the turned pose of the original: the
    // turn maps the source's up axis to +Y and its facing axis to +Z.
    const auto axis = [](Axis a) {
        // This relies on the order of Axis: two values per axis from X to Z, the positive one
        // first. The value 5 gives base 2 and a negative sign, which is (0, 0, -1).
        const float sign = static_cast<int>(a) % 2 ? -1.0f : 1.0f;
        const int base = static_cast<int>(a) / 2;
        return aiVector3D(base == 0 ? sign : 0, base == 1 ? sign : 0, base == 2 ? sign : 0);
    };
    // Between vectors, ^ is assimp's cross product. Up +Y and facing +X give a side of -Z, so a
    // point at (0, 0, 1) ends up at x = -1, as in the third row of the table.
    const aiVector3D up = axis(c.up), facing = axis(c.facing), side = up ^ facing;
    for (unsigned k : {4u, 11u}) {
        const aiVector3D original = skin(ch.mesh, ch.mesh.surfaces[1].vertices[7], ch.clips[0].anim, k);
        const aiVector3D converted = skin(model.mesh, model.mesh.surfaces[1].vertices[7], model.clips[0].anim, k);
        // The three dot products are the rows of the turn: the amount along side becomes x, along
        // up becomes y and along facing becomes z.
        expectNear(converted, aiVector3D(side * original, up * original, facing * original));
    }
}

// Each turn other than the plain and half turns is probed along more than one axis, because a
// single probe could not tell a rotation from a mirror image.
INSTANTIATE_TEST_SUITE_P(
    Table, SceneConverterTurn,
    testing::Values(TurnCase{Axis::PosY, Axis::PosZ, {1, 2, 3}, {1, 2, 3}},      // already the game's way
                    TurnCase{Axis::PosY, Axis::PosX, {1, 0, 0}, {0, 0, 1}},      // facing +X: a quarter turn
                    TurnCase{Axis::PosY, Axis::PosX, {0, 0, 1}, {-1, 0, 0}},
                    TurnCase{Axis::PosY, Axis::NegZ, {1, 2, 3}, {-1, 2, -3}},    // half a turn
                    TurnCase{Axis::PosZ, Axis::NegY, {0, 0, 2}, {0, 2, 0}},      // Z up, facing -Y
                    TurnCase{Axis::PosZ, Axis::NegY, {0, -1, 0}, {0, 0, 1}},
                    TurnCase{Axis::PosZ, Axis::NegY, {1, 0, 0}, {1, 0, 0}}));

TEST(SceneConverterScale, HeightScalesTheModelAndItsMotion) {
    const TestCharacter ch = makeTubeCharacter();  // 1.5 units tall, from y = 0.5 to 2.0
    const auto scene = sceneFromCharacter(ch);
    ConvertOptions options = asPlaced();
    // The wanted height of 3.0 over the model's 1.5 gives the factor 2 checked below.
    options.height = 3.0;
    const ConvertedModel model = convert(*scene, options);
    EXPECT_NEAR(model.scale, 2.0, 1e-6);
    // The limits start beyond plausible heights, so the first vertex replaces both. They run over
    // all surfaces, since the height is that of the whole model.
    float low = 1e9f, high = -1e9f;
    for (const auto& surface : model.mesh.surfaces)
        for (const auto& v : surface.vertices) low = std::min(low, v.y), high = std::max(high, v.y);
    EXPECT_NEAR(high - low, 3.0f, 1e-5f);
    for (unsigned k : {5u, 9u}) {
        const aiVector3D original = skin(ch.mesh, ch.mesh.surfaces[1].vertices[10], ch.clips[0].anim, k);
        const aiVector3D scaled = skin(model.mesh, model.mesh.surfaces[1].vertices[10], model.clips[0].anim, k);
        // Scaling only the mesh would leave the bones' translations at their old size, and the
        // posed vertex would miss twice the original position.
        expectNear(scaled, original * 2.0f);
    }
}

TEST(SceneConverterScale, ATransformAboveEverythingAppliesToMeshAndMotion) {
    // As FBX files carry their unit and axes: centimetres, Z up.
    const TestCharacter ch = makeTubeCharacter();
    auto scene = sceneFromCharacter(ch);
    aiMatrix4x4 scale, turn;
    aiMatrix4x4::Scaling(aiVector3D(0.01f), scale);
    aiMatrix4x4::RotationX(-float(M_PI) / 2, turn);
    // The rightmost matrix acts first, so points are shrunk and then turned. The turn of -90
    // degrees about X takes +Z to +Y.
    const aiMatrix4x4 above = turn * scale;
    scene->mRootNode->mTransformation = above;
    const ConvertedModel model = convert(*scene);
    const rvformat::MeshVertex& in = ch.mesh.surfaces[1].vertices[9];
    const rvformat::MeshVertex& out = model.mesh.surfaces[1].vertices[9];
    // The tolerance shrinks along with the model: at a hundredth of the size, the default 1e-4
    // would hide errors of 0.01 in the source's units.
    expectNear(aiVector3D(out.x, out.y, out.z), above * aiVector3D(in.x, in.y, in.z), 1e-6f);
    for (unsigned k : {3u, 10u}) {
        const aiVector3D original = skin(ch.mesh, in, ch.clips[0].anim, k);
        // The transform has to reach the clip as well as the mesh. Applied to only one of them, it
        // would still give a correct bind pose but a wrong moving one.
        expectNear(skin(model.mesh, out, model.clips[0].anim, k), above * original, 1e-6f);
    }
}

TEST(SceneConverterScale, AFlatModelCannotBeScaledToAHeight) {
    TestCharacter ch = fanCharacter(2, 1);
    // With every y at 0 the height is 0, and the scale factor would be a division by zero.
    for (auto& v : ch.mesh.surfaces[0].vertices) v.y = 0;
    const auto scene = sceneFromCharacter(ch);
    ConvertOptions options = asPlaced();
    options.height = 2.0;
    EXPECT_NE(conversionError(*scene, options).find("no height"), std::string::npos);
}

class SceneConverterWinding : public testing::TestWithParam<float> {};

TEST_P(SceneConverterWinding, FacesStayCounterClockwiseSeenFromTheirFront) {
    TestCharacter ch = fanCharacter(2, 1);
    // Without a skin the mesh is placed by its node, so the scaling set below reaches the
    // vertices.
    ch.mesh.influences.clear();
    for (auto& v : ch.mesh.surfaces[0].vertices) v.weights.clear();
    auto scene = sceneFromCharacter(ch);
    aiNode* meshNode = scene->mRootNode->FindNode("Character");
    // A factor of -1 turns the corners (0, 0), (1, 0), (0, 1) into (0, 0), (-1, 0), (0, 1), which
    // run clockwise seen from +Z. The converter must then reverse the face to keep it in line with
    // its normal.
    aiMatrix4x4::Scaling(aiVector3D(GetParam(), 1, 1), meshNode->mTransformation);
    const ConvertedModel model = convert(*scene);
    const auto& surface = model.mesh.surfaces[0];
    const auto& f = surface.faces[0].indices;
    const auto at = [&](std::uint32_t i) {
        return aiVector3D(surface.vertices[i].x, surface.vertices[i].y, surface.vertices[i].z);
    };
    // The cross product of two edges points to the side from which the corners run
    // counter-clockwise; its dot product with the stored normal must be positive.
    const aiVector3D geometric = (at(f[1]) - at(f[0])) ^ (at(f[2]) - at(f[0]));
    const aiVector3D normal(surface.vertices[f[0]].a, surface.vertices[f[0]].b, surface.vertices[f[0]].c);
    EXPECT_GT(geometric * normal, 0.0f);
    // Scaled axes can change a normal's length, so it has to be a unit vector again afterwards.
    EXPECT_NEAR(normal.Length(), 1.0f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(PlainAndMirrored, SceneConverterWinding, testing::Values(1.0f, 2.0f, -1.0f));

// A scene with one clip whose only channel moves bone 1 along x from
// `from` to `to` over the given ticks.
std::unique_ptr<aiScene> slidingScene(double startTick, double endTick, double ticksPerSecond) {
    TestCharacter ch = fanCharacter(2, 1);
    auto scene = sceneFromCharacter(ch);
    aiAnimation* clip = scene->mAnimations[0];
    clip->mTicksPerSecond = ticksPerSecond;
    // The duration is the end tick, not the length: a clip from tick 30 to 60 reports 60 although
    // it moves for only 30.
    clip->mDuration = endTick;
    // The channels follow the order of the bones, so channel 1 belongs to bone 1.
    aiNodeAnim* channel = clip->mChannels[1];
    // The channel owns its key array, so the old one is freed before the new one takes its place.
    delete[] channel->mPositionKeys;
    channel->mNumPositionKeys = 2;
    channel->mPositionKeys = new aiVectorKey[2]{{startTick, {0, 0, 0}}, {endTick, {1, 0, 0}}};
    // The remaining keys move to the start tick as well. One left at an earlier time would become
    // the clip's first key and shift the start of the sampling.
    for (aiNodeAnim* other : {clip->mChannels[0], channel}) {
        for (unsigned k = 0; k < other->mNumRotationKeys; ++k) other->mRotationKeys[k].mTime = startTick;
        for (unsigned k = 0; k < other->mNumScalingKeys; ++k) other->mScalingKeys[k].mTime = startTick;
    }
    for (unsigned k = 0; k < clip->mChannels[0]->mNumPositionKeys; ++k)
        clip->mChannels[0]->mPositionKeys[k].mTime = startTick;
    return scene;
}

TEST(SceneConverterClips, SampledAtFifteenPerSecondAndClosedIntoALoop) {
    const auto scene = slidingScene(0, 24, 24);  // one second at 24 ticks per second
    const ConvertedModel model = convert(*scene);
    ASSERT_EQ(model.clips.size(), 1u);
    const rvformat::AnimData& anim = model.clips[0].anim;
    // One second at 15 steps per second needs 16 keyframes, counting both ends.
    ASSERT_EQ(anim.frames.size(), 16u);
    ASSERT_EQ(model.boneNames, (std::vector<std::string>{"bone0", "bone1"}));
    for (unsigned k = 0; k < 15; ++k) {
        // The indices are keyframe, bone and matrix element. Keyframe 3 lies at 0.2 seconds and so
        // at x = 0.2.
        EXPECT_NEAR(anim.frames[k][1][12], k / 15.0f, 1e-5f) << k;  // translation in row 3
        // Elements 3 and 15 belong to the last column, which is 0, 0, 0, 1 in a matrix that only
        // moves, turns and scales. Swapped rows and columns would put the translation into element
        // 3.
        EXPECT_EQ(anim.frames[k][1][3], 0.0f);
        EXPECT_EQ(anim.frames[k][1][15], 1.0f);
    }
    // The channel itself ends at x = 1, but the last keyframe repeats the first pose at x = 0.
    EXPECT_EQ(anim.frames[15], anim.frames[0]);  // the loop closes on the first pose
}

TEST(SceneConverterClips, AClipStartingLateIsSampledFromItsFirstKey) {
    const auto scene = slidingScene(30, 60, 30);  // keyed from second 1 to second 2
    const ConvertedModel model = convert(*scene);
    const rvformat::AnimData& anim = model.clips.at(0).anim;
    // Sampling from time 0 would give 31 keyframes, the first half of them without motion.
    ASSERT_EQ(anim.frames.size(), 16u);
    EXPECT_NEAR(anim.frames[0][1][12], 0.0f, 1e-6f);
    EXPECT_NEAR(anim.frames[14][1][12], 14 / 15.0f, 1e-5f);
}

// The tick rate of 1000 makes ticks milliseconds, so the steps are ticks times 0.015, rounded to
// the nearest whole number. The keyframes are one more than the steps.
struct LengthCase {
    double ticks;       // at 1000 ticks per second
    unsigned keyframes; // 0: refused
};

class SceneConverterClipLength : public testing::TestWithParam<LengthCase> {};

TEST_P(SceneConverterClipLength, ClipsShorterThanTwoKeyframesAreRefused) {
    const auto scene = slidingScene(0, GetParam().ticks, 1000);
    if (GetParam().keyframes == 0) {
        const std::string error = conversionError(*scene);
        EXPECT_NE(error.find("shorter than two keyframes"), std::string::npos) << error;
        // The message has to name the clip, because a model can hold several and the user must
        // know which one to leave out.
        EXPECT_NE(error.find("'Idle'"), std::string::npos) << error;
    } else {
        EXPECT_EQ(convert(*scene).clips.at(0).anim.frames.size(), GetParam().keyframes);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SceneConverterClipLength,
                         testing::Values(LengthCase{0, 0},        // a single pose
                                         LengthCase{20, 0},       // 0.3 keyframes
                                         LengthCase{40, 2},       // 0.6 keyframes: rounds to one step
                                         LengthCase{1000, 16},
                                         LengthCase{1010, 16}));  // 15.15 steps round to 15

TEST(SceneConverterClips, ChosenByNameOrByTheirShortNameAndRenamed) {
    auto scene = sceneFromCharacter(makeTubeCharacter());
    // The part after the bar is the short name. Exporters put the armature's name in front of it,
    // and "Walk" still has to find this clip.
    scene->mAnimations[0]->mName = aiString("Armature|Walk");
    ConvertOptions options = asPlaced();
    options.clips = {{"Wave", "Dance"}, {"Walk", "Still"}};
    const ConvertedModel model = convert(*scene, options);
    // The clips come out in the order of the choices, not of the scene, so Wave is first although
    // it is the scene's second clip.
    ASSERT_EQ(model.clips.size(), 2u);
    EXPECT_EQ(model.clips[0].source, "Wave");
    EXPECT_EQ(model.clips[0].target, "Dance");
    // Wave has 9 keyframes and Walk 16, so the length proves that the motion was taken from the
    // right clip and not just the name.
    EXPECT_EQ(model.clips[0].anim.frames.size(), 9u);
    EXPECT_EQ(model.clips[1].source, "Armature|Walk");
    EXPECT_EQ(model.clips[1].target, "Still");

    options.clips = {{"Run", "Walk"}};
    const std::string error = conversionError(*scene, options);
    EXPECT_NE(error.find("no clip named 'Run'"), std::string::npos) << error;
    // The error lists the clips with their numbers and full names, so the user can choose again
    // from the message alone.
    EXPECT_NE(error.find("0 'Armature|Walk', 1 'Wave'"), std::string::npos) << error;
}

// Choosing clips of a model whose first clip has no name: 0 is that one
// (16 keyframes), 1 is "Armature|Wave" (9 keyframes).
struct ChoiceCase {
    const char* name;
    std::vector<rvconvert::ClipChoice> choices;
    std::vector<std::pair<unsigned, std::string>> written;  // keyframes and target of each clip
    const char* says;                                       // the error, when refused
};

class SceneConverterClipChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(SceneConverterClipChoice, ByNumberOrNameOnceOrForSeveralTargets) {
    auto scene = sceneFromCharacter(makeTubeCharacter());
    // An empty name leaves the number, or the default name made from it, as the way to choose this
    // clip.
    scene->mAnimations[0]->mName = aiString("");
    scene->mAnimations[1]->mName = aiString("Armature|Wave");
    ConvertOptions options = asPlaced();
    options.clips = GetParam().choices;
    // A text in says marks a case that must be refused; a null pointer marks one that must
    // convert.
    if (GetParam().says) {
        const std::string error = conversionError(*scene, options);
        EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
        return;
    }
    const ConvertedModel model = convert(*scene, options);
    // The keyframe count stands in for the source clip: 16 means the first and 9 the second.
    std::vector<std::pair<unsigned, std::string>> written;
    for (const auto& clip : model.clips)
        written.emplace_back(static_cast<unsigned>(clip.anim.frames.size()), clip.target);
    EXPECT_EQ(written, GetParam().written);
}

// The huge number has 20 digits and exceeds 64 bits, yet it must be refused as a number and not
// wrap round to a clip that exists. In the last row "1" and "Wave" are the same clip with the same
// default name, so two files would collide. One clip for several targets is fine while the targets
// differ.
INSTANTIATE_TEST_SUITE_P(
    Table, SceneConverterClipChoice,
    testing::Values(
        ChoiceCase{"NumberWithTarget", {{"0", "Still"}}, {{16, "Still"}}, nullptr},
        ChoiceCase{"NumberAlone", {{"0", ""}, {"1", ""}}, {{16, "clip0"}, {9, "Wave"}}, nullptr},
        ChoiceCase{"DefaultNameOfAnUnnamedClip", {{"clip0", "Walk"}}, {{16, "Walk"}}, nullptr},
        ChoiceCase{"ShortName", {{"Wave", ""}}, {{9, "Wave"}}, nullptr},
        ChoiceCase{"OneClipForAllFour",
                   {{"0", "Still"}, {"0", "Walk"}, {"1", "Dance"}, {"0", "Cry"}},
                   {{16, "Still"}, {16, "Walk"}, {9, "Dance"}, {16, "Cry"}},
                   nullptr},
        ChoiceCase{"NumberPastTheLast", {{"2", "Walk"}}, {},
                   "no clip number 2; the model's clips are 0 '', 1 'Armature|Wave'"},
        ChoiceCase{"HugeNumber", {{"99999999999999999999", "Walk"}}, {}, "no clip number 99999999999999999999"},
        ChoiceCase{"UnknownName", {{"Jump", "Walk"}}, {}, "no clip named 'Jump'"},
        ChoiceCase{"TwoDefaultsAlike", {{"1", ""}, {"Wave", ""}}, {}, "two clips would be written as 'Wave'"}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST(SceneConverterClips, DefaultNamesAreFileSafeAndDistinct) {
    // The second argument is the clip's position and matters only when the name yields nothing
    // usable, as with "" and "..".
    EXPECT_EQ(SceneConverter::defaultClipName("Armature|Walk", 0), "Walk");
    // The space and the exclamation mark each become an underscore, so the length stays the same.
    EXPECT_EQ(SceneConverter::defaultClipName("big jump!", 1), "big_jump_");
    EXPECT_EQ(SceneConverter::defaultClipName("", 2), "clip2");
    EXPECT_EQ(SceneConverter::defaultClipName("..", 3), "clip3");

    auto scene = sceneFromCharacter(makeTubeCharacter());
    scene->mAnimations[0]->mName = aiString("A|Walk");
    scene->mAnimations[1]->mName = aiString("B|Walk");
    // Both names shorten to "Walk". Nobody chose these names, so the second gets a number, whereas
    // chosen clips that clash are an error.
    const ConvertedModel model = convert(*scene);
    EXPECT_EQ(model.clips.at(0).target, "Walk");
    EXPECT_EQ(model.clips.at(1).target, "Walk_2");
}

TEST(SceneConverterClips, ListShowsLengthsAndKeyframes) {
    const auto scene = sceneFromCharacter(makeTubeCharacter());
    // Listing takes no options and converts nothing, but its keyframe counts must agree with what
    // a conversion writes.
    const std::vector<rvconvert::ClipInfo> clips = SceneConverter::listClips(*scene);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].name, "Walk");
    EXPECT_NEAR(clips[0].seconds, 1.0, 1e-9);
    EXPECT_EQ(clips[0].keyframes, 16u);
    // Eight steps and the closing keyframe make 9.
    EXPECT_EQ(clips[1].keyframes, 9u);
}

// Broken scenes, as a hostile or damaged file could leave them.
struct BrokenCase {
    const char* name;
    void (*breakIt)(aiScene&);
    const char* says;
};

class SceneConverterBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(SceneConverterBroken, AreRefusedWithOneLine) {
    auto scene = sceneFromCharacter(makeTubeCharacter());
    GetParam().breakIt(*scene);
    // The text stays empty when the conversion succeeds, and the search below then fails, so a
    // broken scene that gets through is noticed.
    std::string error;
    try {
        convert(*scene);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
    // A single line lets the message be printed as it is, even though some of it comes from names
    // in the file.
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

// The damage lies just past a limit where there is one: meshes have 24 vertices, numbered 0 to 23,
// so corner 24 is the first that does not exist. In the bind matrix case the upper 3x3 part is
// zero, so the matrix has no inverse.
INSTANTIATE_TEST_SUITE_P(
    Table, SceneConverterBroken,
    testing::Values(
        BrokenCase{"FaceCornerPastTheVertices", [](aiScene& s) { s.mMeshes[0]->mFaces[3].mIndices[1] = 24; },
                   "face corner 24 past its 24 vertices"},
        BrokenCase{"WeightOfAMissingVertex", [](aiScene& s) { s.mMeshes[1]->mBones[0]->mWeights[0].mVertexId = 999; },
                   "weighs vertex 999"},
        BrokenCase{"NaNPosition", [](aiScene& s) { s.mMeshes[0]->mVertices[2].y = std::nanf(""); },
                   "vertex position that is not finite"},
        BrokenCase{"NodePlacesAMissingMesh", [](aiScene& s) { s.mRootNode->mChildren[0]->mMeshes[1] = 7; },
                   "places mesh 7 of 2"},
        BrokenCase{"BoneWithoutNode", [](aiScene& s) { s.mMeshes[0]->mBones[1]->mName = aiString("ghost"); },
                   "bone 'ghost' is not a node of the model's scene"},
        BrokenCase{"MissingMaterial", [](aiScene& s) { s.mMeshes[1]->mMaterialIndex = 5; }, "uses material 5 of 2"},
        BrokenCase{"EmptyMesh", [](aiScene& s) { delete s.mMeshes[1]; s.mMeshes[1] = nullptr; }, "mesh 1 is empty"},
        BrokenCase{"NaNKey", [](aiScene& s) { s.mAnimations[0]->mChannels[1]->mRotationKeys[2].mValue.x = NAN; },
                   "key that is not a finite number"},
        BrokenCase{"DegenerateBind", [](aiScene& s) { s.mMeshes[0]->mBones[0]->mOffsetMatrix = aiMatrix4x4(
                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1); }, "degenerate bind matrix"},
        BrokenCase{"TreeTooDeep", [](aiScene& s) {
                       aiNode* tip = s.mRootNode->FindNode("knee");
                       // The chain of 1100 nodes exceeds the limit of 1000 by itself, however deep
                       // the knee already is. The converter has to stop by counting, before
                       // recursion could exhaust the stack.
                       for (int depth = 0; depth < 1100; ++depth) {
                           auto* child = new aiNode("link" + std::to_string(depth));
                           child->mParent = tip;
                           // Each node gets a list with one child and becomes the tip for the next
                           // turn, so the tree grows in depth and not in width.
                           tip->mNumChildren = 1;
                           tip->mChildren = new aiNode*[1]{child};
                           tip = child;
                       }
                   }, "deeper than 1000 levels"}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

}  // namespace
