/*
 * Drives rv::Model with small animation and mesh files and checks the poses it computes. The
 * ModelTest fixture writes the files with matrices simple enough that a skinned position can be
 * worked out by hand, and ProbeModel exposes the protected state. Update turns seconds into
 * keyframes at 15 per second: the fraction stays in timeweight, and whole keyframes step the
 * players and cause one skinning pass. That pass writes the pose of the keyframe each player is
 * heading for and exchanges the next and previous lists. Further tests cover the shared cache,
 * unusable bones, very short animations, swapping and missing files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skeletal/Model.h"
#include "tests/skeletal/SkeletalFiles.h"

namespace {

using rvformat::AnimData;
using rvformat::Matrix16;
using rvformat::MeshData;

// Opens up the protected state that the drawing code reads.
class ProbeModel : public rv::Model {
public:
    using rv::Model::Model;
    float clock() const { return timeweight; }
    void setClock(float t) { timeweight = t; }
    const std::vector<unsigned int>& boneTable() const { return animFromBone; }
    rv::AnimPlayer* current() const { return _currentAnim; }
    // Uses at, so a wrong index in a test throws instead of reading past the end of the list.
    rv::AnimPlayer* player(unsigned int i) const { return anims.at(i); }
    std::size_t players() const { return anims.size(); }
    const std::vector<rv::Mesh*>& bind() const { return bindMesh; }
    std::vector<rv::Mesh*>* next() const { return nextMesh; }
    std::vector<rv::Mesh*>* previous() const { return previousMesh; }
    // Looks at the first surface of the first mesh, so it needs a deformable model with a mesh
    // added; a static model has null lists.
    const rv::SuperVertex& nextVertex(unsigned int v) const { return (*nextMesh)[0]->surfaces[0].superVerts[v]; }
    const rv::SuperVertex& previousVertex(unsigned int v) const {
        return (*previousMesh)[0]->surfaces[0].superVerts[v];
    }
};

// Compares exactly. The tests stick to whole numbers and halves, which floats represent without
// rounding.
void expectAt(const rv::SuperVertex& v, float x, float y, float z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

class ModelTest : public ::testing::Test {
protected:
    // The models are locals of the test body and are already gone when this runs, so nothing still
    // uses the cached meshes and animations. Emptying the caches keeps one test from being given
    // what another has loaded.
    void TearDown() override {
        dropMeshCache();
        dropAnimCache();
    }

    // Three bones. The root travels x = i*i (velocities 1, 3, 5, 7, then 1
    // again); after the root is taken out, bone 1 sits at (i, 0, 0) and bone 2
    // at (0, i, 0) in keyframe i.
    std::string walk(unsigned int count = 5) {
        AnimData data;
        data.numBones = 3;
        for (unsigned int i = 0; i < count; ++i) {
            // The root's motion is added to the other bones as well, so they must have it taken
            // out again. In keyframe 3 the root is at 9 and bone 1 at 12, which leaves 3.
            const float f = static_cast<float>(i), root = f * f;
            data.frames.push_back({translation(root, 0, 0), translation(f + root, 0, 0), translation(root, f, 0)});
        }
        // The keyframe count is part of the name, so walks of different lengths don't share a file
        // or a cache entry.
        return dir.write("walk" + std::to_string(count) + ".rva", rvformat::encodeAnim(data));
    }

    // Three bones, every bone at (0, 0, 100 i) in keyframe i (the root does not move).
    std::string lift() {
        AnimData data;
        data.numBones = 3;
        for (unsigned int i = 0; i < 3; ++i)
            data.frames.push_back({translation(0, 0, 0), translation(0, 0, 100.0f * i), translation(0, 0, 100.0f * i)});
        return dir.write("lift.rva", rvformat::encodeAnim(data));
    }

    // For tests that care about the number of bones alone: two keyframes of identity matrices,
    // which move nothing.
    std::string bones(unsigned int count) {
        AnimData data;
        data.numBones = count;
        data.frames.assign(2, std::vector<Matrix16>(count, rvformat::identity()));
        return dir.write("bones" + std::to_string(count) + ".rva", rvformat::encodeAnim(data));
    }

    // One surface over influence slots for bones first and second:
    // v0 on the first, v1 on the second, v2 on none, v3 half and half.
    std::string mesh(unsigned int first = 1, unsigned int second = 2, const std::string& name = "body.rvm") {
        MeshData data;
        data.influences = {first, second};
        rvformat::MeshSurface s;
        s.texture = "skin.png";
        s.vertices.resize(4);
        for (unsigned int v = 0; v < 4; ++v) {
            // The vertices lie at x = 0, 10, 20 and 30, so a result shows which vertex it came
            // from. The nonzero u is there to show later that pose copies don't take it over.
            s.vertices[v].x = 10.0f * v;
            s.vertices[v].b = 1.0f;
            s.vertices[v].u = 0.5f;
        }
        s.vertices[0].weights = {1, 0};
        s.vertices[1].weights = {0, 1};
        s.vertices[2].weights = {0, 0};
        s.vertices[3].weights = {0.5f, 0.5f};
        s.faces = {rvformat::MeshFace{{0, 1, 2}}, rvformat::MeshFace{{0, 2, 3}}};
        data.surfaces = {s};
        return dir.write(name, rvformat::encodeMesh(data));
    }

    // The set-up an animated game object performs.
    void load(ProbeModel& model, const std::string& anim, const std::string& meshFile) {
        // The order matters: AddMesh skins a first pose at once, so the bones must be bound by
        // then. Otherwise the mesh would start in its bind pose.
        const unsigned int a = model.AddAnim(anim, 0);
        for (unsigned int b = 0; b < model.getNumBones(); ++b) model.Bind(b, a);
        model.AddMesh(meshFile);
    }

    ScratchDir dir;
};

TEST_F(ModelTest, AddingCountsFromZeroAndTheNewestPlayerIsCurrent) {
    ProbeModel model(rv::DEFORMABLE, nullptr);
    EXPECT_EQ(model.getNumBones(), 0u);
    EXPECT_EQ(model.current(), nullptr);
    EXPECT_EQ(model.AddAnim(bones(20), 0), 0u);
    EXPECT_EQ(model.getNumBones(), 20u);
    EXPECT_EQ(model.AddAnim(bones(3), 0), 1u);
    EXPECT_EQ(model.current(), model.player(1));
    // The bone count is that of the current player, so it falls from 20 to 3 when a smaller
    // animation is added.
    EXPECT_EQ(model.getNumBones(), 3u);
    EXPECT_TRUE(model.boneTable().empty());  // adding binds nothing
    EXPECT_EQ(model.AddMesh(mesh()), 0u);
    EXPECT_EQ(model.AddMesh(mesh(0, 1, "other.rvm")), 1u);
    // Both pose lists grow together with the bind meshes, so one mesh index is valid for all
    // three.
    EXPECT_EQ(model.next()->size(), 2u);
    EXPECT_EQ(model.previous()->size(), 2u);
}

TEST_F(ModelTest, BindGrowsTheTableWithPlayerZeroAndMakesThePlayerCurrent) {
    ProbeModel model(rv::DEFORMABLE, nullptr);
    model.AddAnim(bones(20), 0);
    model.AddAnim(bones(3), 0);
    // Bone 5 is beyond the three bones of player 1 and is accepted all the same. The table grows
    // to 6 entries, and the new ones in front of it get player 0.
    model.Bind(5, 1);
    EXPECT_EQ(model.boneTable(), (std::vector<unsigned int>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(model.current(), model.player(1));
    // Leaves the table as it was, since bone 2 already had player 0, but still changes the current
    // player and with it the bone count.
    model.Bind(2, 0);
    EXPECT_EQ(model.boneTable(), (std::vector<unsigned int>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(model.current(), model.player(0));
    EXPECT_EQ(model.getNumBones(), 20u);
    model.Bind(1, 9);  // no such player: recorded, current stays
    EXPECT_EQ(model.boneTable()[1], 9u);
    EXPECT_EQ(model.current(), model.player(0));
}

TEST_F(ModelTest, TheClockRunsAtFifteenKeyframesASecondAndSkinsOnlyOnACrossing) {
    ProbeModel model(rv::DEFORMABLE, nullptr);
    load(model, walk(), mesh());
    model.OriginAnim(0);
    // The address of the list, not its contents, tells whether a skinning pass has exchanged the
    // two.
    std::vector<rv::Mesh*>* afterLoad = model.next();

    // 1/30 s at 15 keyframes per second is half a keyframe, so no boundary is crossed.
    model.Update(1.0f / 30.0f);
    EXPECT_EQ(model.clock(), 0.5f);
    EXPECT_EQ(model.player(0)->previousFrame, 0u);
    EXPECT_EQ(model.next(), afterLoad);  // no pass
    Vertex v;
    model.GetVelocity(&v);  // the player got the fraction: (1 * 0.5 + 3 * 0.5) * 15
    EXPECT_EQ(v.x, 30.0f);

    // The second half reaches exactly 1, which counts as a crossing: the player steps to keyframe
    // 1 and the clock is back at 0.
    model.Update(1.0f / 30.0f);
    EXPECT_EQ(model.clock(), 0.0f);
    EXPECT_EQ(model.player(0)->previousFrame, 1u);
    EXPECT_EQ(model.previous(), afterLoad);  // exactly one exchange
    // The step from keyframe 1 to 2 covers 3 units, and 3 * 15 = 45 per second.
    model.GetVelocity(&v);  // fraction 0 at keyframe 1
    EXPECT_EQ(v.x, 45.0f);
    expectAt(model.nextVertex(0), 0 + 2, 0, 0);   // keyframe 2
    expectAt(model.previousVertex(0), 0 + 1, 0, 0);  // keyframe 1, from the load
}

TEST_F(ModelTest, SeveralBoundariesInOneUpdateStepEveryPlayerAndSkinOnce) {
    ProbeModel model(rv::DEFORMABLE, nullptr);
    const unsigned int a = model.AddAnim(walk(), 0);
    const unsigned int b = model.AddAnim(lift(), 0);
    for (unsigned int bone = 0; bone < 3; ++bone) model.Bind(bone, a);
    model.AddMesh(mesh());
    model.Update(1.0f / 30.0f);  // clock 0.5
    std::vector<rv::Mesh*>* before = model.next();
    // 0.5 + 0.2 * 15 = 3.5, so three boundaries are crossed and half a keyframe remains.
    model.Update(0.2f);  // + 3 keyframes: 3.5
    EXPECT_EQ(model.clock(), 0.5f);
    EXPECT_EQ(model.player(a)->previousFrame, 3u);
    // Player b steps although no bone is bound to it. With F keyframes the position runs from 0 to
    // F - 2.
    EXPECT_EQ(model.player(b)->previousFrame, 1u);  // 3 mod 2 on its three keyframes
    EXPECT_EQ(model.previous(), before);  // one exchange only
    // Player a is at keyframe 3 and heads for keyframe 4, whose offsets are 4 in x for bone 1 and
    // 4 in y for bone 2.
    expectAt(model.nextVertex(0), 4, 0, 0);
    expectAt(model.nextVertex(1), 10, 4, 0);
}

TEST_F(ModelTest, SkinningBlendsTheHeadedForKeyframesOfEachBonesPlayer) {
    ProbeModel model(rv::DEFORMABLE, nullptr);
    const unsigned int a = model.AddAnim(walk(), 0);
    const unsigned int b = model.AddAnim(lift(), 0);
    model.Bind(0, a);
    model.Bind(1, a);
    model.Bind(2, b);  // bone 2 plays another animation
    model.AddMesh(mesh());
    // Both players head for keyframe 1.
    expectAt(model.nextVertex(0), 0 + 1, 0, 0);
    expectAt(model.nextVertex(1), 10, 0, 100);
    // The result is a weighted sum over the listed slots. With none listed the sum is empty, so
    // the vertex ends at the origin and does not stay at x = 20.
    expectAt(model.nextVertex(2), 0, 0, 0);  // no influences
    // Half of (31, 0, 0) from bone 1 plus half of (30, 0, 100) from bone 2.
    expectAt(model.nextVertex(3), 30 + 0.5f, 0, 50);
    EXPECT_EQ(model.nextVertex(3).b, 1.0f);  // half and half of a kept normal
    EXPECT_EQ(model.nextVertex(2).b, 0.0f);
    // The pose copies take nothing but the pose.
    const rv::Surface& copy = (*model.next())[0]->surfaces[0];
    EXPECT_EQ(copy.numVerts, 4u);
    EXPECT_EQ(copy.numFaces, 0u);
    EXPECT_EQ(copy.texturename, nullptr);
    EXPECT_EQ(copy.superVerts[0].weights, nullptr);
    EXPECT_EQ(copy.superVerts[0].u, 0.0f);
}

TEST_F(ModelTest, PosesAreDoubleBufferedAndThePreviousCopyStartsFromTheFirstPose) {
    ProbeModel model(rv::DEFORMABLE, nullptr);
    load(model, walk(), mesh());
    std::vector<rv::Mesh*>* first = model.next();
    std::vector<rv::Mesh*>* second = model.previous();
    expectAt(model.nextVertex(1), 10, 1, 0);
    // After loading, both lists hold the same pose, so blending between them before the first
    // crossing shows no jump.
    expectAt(model.previousVertex(1), 10, 1, 0);
    // The step number counts poses, the load being the first. The targets run 2, 3, 4, 1, 2: after
    // keyframe 4 the walk goes on to keyframe 1, because its last keyframe takes the place of
    // keyframe 0 in the cycle.
    for (unsigned int step = 2; step <= 6; ++step) {
        model.Update(1.0f / 15.0f);
        // The lists trade places on every pass; the contents are not copied.
        EXPECT_EQ(model.next(), step % 2 == 0 ? second : first);
        EXPECT_EQ(model.previous(), step % 2 == 0 ? first : second);
        const float target = static_cast<float>((step - 1) % 4 + 1), before = static_cast<float>((step - 2) % 4 + 1);
        expectAt(model.nextVertex(1), 10, target, 0);
        expectAt(model.previousVertex(1), 10, before, 0);
    }
}

TEST_F(ModelTest, AStaticModelKeepsItsClockButHasNoPosesToSkin) {
    ProbeModel model(rv::STATIC, nullptr);
    EXPECT_EQ(model.next(), nullptr);
    EXPECT_EQ(model.previous(), nullptr);
    model.AddMesh(mesh());
    // 0.1 s is 1.5 keyframes. The boundary is crossed with no players and no pose lists, and
    // neither may be needed for it.
    model.Update(0.1f);
    EXPECT_EQ(model.clock(), 0.5f);
    model.UpdateMeshes();
    EXPECT_EQ(model.next(), nullptr);
    // The bind mesh is what a static model has, and UpdateMeshes must leave it unchanged.
    EXPECT_EQ(model.bind()[0]->surfaces[0].superVerts[1].x, 10.0f);
}

TEST_F(ModelTest, TheMeshIsSharedThroughTheCacheAndItsTexturesAreMadeOnce) {
    struct Counting : rv::UserFunction {
        int calls = 0;
        void operator()(std::string, void*& data) override { data = reinterpret_cast<void*>(++calls); }
    } textures;
    const std::string file = mesh();
    ProbeModel one(rv::STATIC, &textures), two(rv::DEFORMABLE, &textures);
    one.AddMesh(file);
    two.AddAnim(walk(), 0);
    two.Bind(2, 0);
    two.AddMesh(file);
    EXPECT_EQ(one.bind()[0], two.bind()[0]);
    // The user function runs while a mesh file is read. The second model gets the finished mesh
    // from the cache, so its own loader is not asked.
    EXPECT_EQ(textures.calls, 1);
    EXPECT_EQ(one.bind()[0]->surfaces[0].userData, reinterpret_cast<void*>(1));
}

TEST_F(ModelTest, GetTransformBlendsTheBonesKeyframesWithTheModelClock) {
    ProbeModel model(rv::DEFORMABLE, nullptr);
    load(model, walk(), mesh());
    // The last position a player can have on five keyframes. The blend then needs keyframe 4, the
    // last one there is.
    model.player(0)->previousFrame = 3;  // F - 2
    model.setClock(0.25f);
    rv::Matrix m;
    // Fills the matrix with a value that is not expected anywhere, so an element GetTransform
    // leaves unwritten is noticed.
    for (auto& row : m.matrix)
        for (float& e : row) e = 42.0f;
    model.GetTransform(1, m);
    // The translation is in row 3. Three quarters of keyframe 3 and one quarter of keyframe 4 give
    // 3.25.
    EXPECT_EQ(m.matrix[3][0], 0.75f * 3 + 0.25f * 4);
    EXPECT_EQ(m.matrix[3][1], 0.0f);
    EXPECT_EQ(m.matrix[0][0], 1.0f);
    EXPECT_EQ(m.matrix[1][0], 0.0f);
    EXPECT_EQ(m.matrix[0][3], 0.0f);
    EXPECT_EQ(m.matrix[1][3], 0.0f);
    EXPECT_EQ(m.matrix[2][3], 0.0f);
    EXPECT_EQ(m.matrix[3][3], 1.0f);
    model.GetTransform(2, m);
    EXPECT_EQ(m.matrix[3][1], 0.75f * 3 + 0.25f * 4);
}

TEST_F(ModelTest, GetTransformOfAOneKeyframeAnimationIsThatKeyframe) {
    ProbeModel model(rv::DEFORMABLE, nullptr);
    load(model, walk(1), mesh());
    model.setClock(0.5f);
    rv::Matrix m;
    model.GetTransform(1, m);
    EXPECT_EQ(m.matrix[3][0], 0.0f);
    // There is no second keyframe to blend with, so the one keyframe must count in full despite
    // the clock at 0.5. Half a matrix would give 0.5 here.
    EXPECT_EQ(m.matrix[3][3], 1.0f);
    model.GetTransform(7, m);  // no such bone: the identity
    EXPECT_EQ(m.matrix[0][0], 1.0f);
    EXPECT_EQ(m.matrix[3][0], 0.0f);
}

TEST_F(ModelTest, BonesWithoutAUsableMatrixKeepTheBindPose) {
    struct Case {
        const char* what;
        unsigned int meshBone;  // the bone of v1 (v0 is on bone 1)
        unsigned int bindBones;  // bones bound to player 0
        unsigned int bindTo;     // player index they are bound to
    };
    // The walk has three bones, 0 to 2, so bone 9 is in the table but not in the animation. In the
    // second case the table ends before bone 2, and in the third its entry names a player that
    // doesn't exist.
    const Case cases[] = {
        {"bone past the skeleton", 9, 12, 0},
        {"bone not bound", 2, 2, 0},
        {"bone bound to no player", 2, 3, 5},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeModel model(rv::DEFORMABLE, nullptr);
        model.AddAnim(walk(), 0);
        for (unsigned int b = 0; b < c.bindBones; ++b) model.Bind(b, b == 2 ? c.bindTo : 0);
        // The mesh differs from case to case, so it needs a new name each time; under a name
        // already used, the cache could return the earlier mesh.
        model.AddMesh(mesh(1, c.meshBone, "odd" + std::to_string(n++) + ".rvm"));
        for (int i = 0; i < 3; ++i) model.Update(0.1f);
        // The bind position and the normal are kept as they are. Leaving the bone out of the sum
        // would instead pull the vertex to the origin.
        expectAt(model.nextVertex(1), 10, 0, 0);
        EXPECT_EQ(model.nextVertex(1).b, 1.0f);
        // The other bone still moves.
        EXPECT_NE(model.nextVertex(0).x, 0.0f);
    }
}

TEST_F(ModelTest, AnimationsTooShortToPlayDoNotStopTheModel) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        float v1y;  // where v1 (on bone 2) ends up
    };
    AnimData single;
    single.numBones = 3;
    single.frames = {{translation(0, 0, 0), translation(0, 0, 0), translation(0, 7, 0)}};
    const Case cases[] = {
        {"one keyframe holds its pose", rvformat::encodeAnim(single), 7.0f},
        {"no keyframes", {0xFE, 0x00, 0, 0, 0, 0}, 0.0f},
        {"keyframes without bones", {0xFE, 0x00, 3, 0, 0, 0, 0, 0, 0, 0}, 0.0f},
        {"not an animation", {0xFF, 0x00}, 0.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoutCapture quiet;
        ProbeModel model(rv::DEFORMABLE, nullptr);
        // The start keyframe 4 is past the end of each of these animations, and the player must
        // still begin, and stay, at keyframe 0.
        const unsigned int a = model.AddAnim(dir.write("short" + std::to_string(n++) + ".rva", c.bytes), 4);
        for (unsigned int b = 0; b < 3; ++b) model.Bind(b, a);
        model.AddMesh(mesh());
        for (int i = 0; i < 5; ++i) {
            // 4.5 keyframes per call, so the players are told to step several times at once
            // although they have nowhere to go.
            model.Update(0.3f);
            expectAt(model.nextVertex(1), 10, c.v1y, 0);
        }
        EXPECT_EQ(model.player(0)->previousFrame, 0u);
        rv::Matrix m;
        model.GetTransform(2, m);
        // GetTransform has to agree with the skinning: the single keyframe's matrix, or the
        // identity when there is none.
        EXPECT_EQ(m.matrix[3][1], c.v1y);
    }
}

TEST_F(ModelTest, SwapAnimReplacesThePlayerAndKeepsTheOldOneWhenTheFileIsMissing) {
    ProbeModel model(rv::DEFORMABLE, nullptr);
    load(model, walk(), mesh());
    model.OriginAnim(0);
    rv::AnimPlayer* old = model.player(0);
    model.SwapAnim(0, lift(), 1);
    rv::AnimPlayer* replaced = model.player(0);
    EXPECT_EQ(replaced->previousFrame, 1u);
    EXPECT_EQ(model.current(), replaced);
    Vertex v(1, 1, 1);
    // The vector starts nonzero so that the zero shows it was written.
    model.GetKeyframeVelocity(&v);  // velocityControl follows the slot: the lift does not travel
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_NE(old, nullptr);

    CoutCapture out;
    // The file has to be loaded before the old player is given up. If it were the other way round,
    // the exception would leave the slot without a usable player.
    EXPECT_THROW(model.SwapAnim(0, dir / "gone.rva", 0), int);
    EXPECT_EQ(model.player(0), replaced);
    EXPECT_EQ(model.players(), 1u);
    model.Update(0.2f);  // still plays
    // The player started at keyframe 1 and makes 3 steps on a cycle of 2, which takes it to
    // keyframe 0. It heads for keyframe 1, where z is 100.
    expectAt(model.nextVertex(1), 10, 0, 100);
    model.SwapAnim(3, lift(), 0);  // no such player: nothing happens
    EXPECT_EQ(model.players(), 1u);
}

TEST_F(ModelTest, SwapMeshGivesTheSlotANewShapeAndSkinsIt) {
    ProbeModel model(rv::DEFORMABLE, nullptr);
    load(model, walk(), mesh());
    MeshData bigger;
    bigger.influences = {1};
    rvformat::MeshSurface s;
    s.vertices.resize(6);
    for (auto& v : s.vertices) v.weights = {1};
    // Two surfaces of 6 vertices where the old mesh had one of 4, so pose copies that kept the old
    // size would be too small.
    bigger.surfaces = {s, s};
    model.SwapMesh(0, dir.write("bigger.rvm", rvformat::encodeMesh(bigger)));
    ASSERT_EQ(model.next()->size(), 1u);
    EXPECT_EQ((*model.next())[0]->numSurfaces, 2u);
    EXPECT_EQ((*model.previous())[0]->surfaces[1].numVerts, 6u);
    // No Update is needed: the new mesh is skinned during the swap, with bone 1 at x = 1 in
    // keyframe 1.
    expectAt((*model.next())[0]->surfaces[1].superVerts[5], 1, 0, 0);
    model.SwapMesh(4, mesh());  // no such mesh: nothing happens
    EXPECT_EQ(model.bind().size(), 1u);
}

TEST_F(ModelTest, AMissingMeshThrowsAndLeavesTheModelAsItWas) {
    ProbeModel model(rv::DEFORMABLE, nullptr);
    load(model, walk(), mesh());
    CoutCapture out;
    // The failure must come before anything is added. A bind mesh without its pose copies would
    // put the three lists out of step.
    EXPECT_THROW(model.AddMesh(dir / "gone.rvm"), int);
    EXPECT_THROW(model.AddAnim(dir / "gone.rva", 0), int);
    EXPECT_EQ(model.bind().size(), 1u);
    EXPECT_EQ(model.next()->size(), 1u);
    EXPECT_EQ(model.players(), 1u);
}

TEST_F(ModelTest, VelocitiesComeFromTheOriginPlayerOnly) {
    ProbeModel model(rv::DEFORMABLE, nullptr);
    Vertex v(5, 5, 5);
    // Without an origin player the result is zero, and it is written to the vector instead of
    // leaving the 5s in place.
    model.GetVelocity(&v);  // no origin player yet
    EXPECT_EQ(v.x, 0.0f);
    load(model, walk(), mesh());
    // The lift is added last and so becomes the current player. Its root stands still, so the
    // nonzero speeds below must come from the origin player and not from the current one.
    model.AddAnim(lift(), 0);
    model.OriginAnim(0);
    model.Update(0.1f);  // 1.5 keyframes: at keyframe 1, halfway to 2
    // Ignores the fraction of the clock and gives the speed of the step from keyframe 1 to 2,
    // while GetVelocity blends it with the next step: 3 and 5 give 4, times 15 is 60.
    model.GetKeyframeVelocity(&v);
    EXPECT_EQ(v.x, 45.0f);
    model.GetVelocity(&v);
    EXPECT_EQ(v.x, (3.0f * 0.5f + 5.0f * 0.5f) * 15.0f);
}

}  // namespace
