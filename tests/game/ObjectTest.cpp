/*
 * Checks the base Object: its ids and registry, its two-part position, drawing without a model,
 * and the loading and playing of animations. TestObject opens the protected loaders to the tests,
 * which then read the scale of bone 0 through boneMark to learn which animation drives the model.
 * Time enters through setFrame, which must come before updateAnimation because that call advances
 * by the camera's current interval. The registry is shared by the whole process, so tests compare
 * it with a list taken at their start.
 */
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "game/Animations.h"
#include "tests/game/GameFixture.h"
#include "game/Object.h"
#include "render/SuperModel.h"

namespace {

// An object that loads what a test asks for.
class TestObject : public Object {
public:
    void loadStatic(const std::string& file) { loadMesh(file); }
    void loadSkinned(const std::string& file, std::vector<std::string> names, std::vector<int> ids) {
        loadMesh(file, names, ids);
    }
    void add(const std::string& file, int id) { addAnimation(file, id); }
    SuperModel* model() { return _mesh; }
    std::map<int, unsigned int>& actions() { return _animations; }
};

// Keeps the registry's own order, so comparing two of these lists checks order as well as
// membership.
std::vector<long> registeredIds() {
    std::vector<long> ids;
    for (Object* o : Object::getAllObjects()) ids.push_back(o->getID());
    return ids;
}

using ObjectTest = GameFixture;

TEST_F(ObjectTest, IdsFollowConstructionAndTheRegistryKeepsOrder) {
    const std::vector<long> before = registeredIds();
    auto a = std::make_unique<Object>();
    auto b = std::make_unique<Object>();
    auto c = std::make_unique<Object>();
    // The id counter runs on across tests, so the expected ids are counted from the first one seen
    // here.
    const long n = a->getID();
    EXPECT_EQ(b->getID(), n + 1);
    EXPECT_EQ(c->getID(), n + 2);

    std::vector<long> expected = before;
    expected.insert(expected.end(), {n, n + 1, n + 2});
    EXPECT_EQ(registeredIds(), expected);

    b.reset();  // the middle one leaves; the others keep their order
    // Leaves the earlier ids followed by n and n + 2.
    expected.erase(std::find(expected.begin(), expected.end(), n + 1));
    EXPECT_EQ(registeredIds(), expected);

    Object::removeObject(-5);  // not registered: nothing changes
    EXPECT_EQ(registeredIds(), expected);

    auto d = std::make_unique<Object>();
    EXPECT_EQ(d->getID(), n + 3);  // ids are never given twice
    EXPECT_EQ(registeredIds().back(), n + 3);

    a.reset();
    c.reset();
    d.reset();
    EXPECT_EQ(registeredIds(), before);
}

TEST_F(ObjectTest, FreshObjectValuesAndTheWorldPosition) {
    Object o;
    EXPECT_EQ(o.getCollisionRadius(), 1.0);
    EXPECT_EQ(o.getName(), "");
    Vector3 scale = o.*ObjectAccess::scale();
    EXPECT_EQ(scale.getX(), 1.0);
    EXPECT_EQ(scale.getY(), 1.0);
    EXPECT_EQ(scale.getZ(), 1.0);
    EXPECT_EQ(o.*ObjectAccess::mesh(), nullptr);

    // The world position is the sum of both parts: x is -1 + 0.5 = -0.5 and z is 3 - 1 = 2.
    o.setInitialPosition(Vector3(-1, 0, 3));
    o.setTranslate(Vector3(0.5, 0, -1));
    Vector3 all = o.getAllTranslate();
    EXPECT_DOUBLE_EQ(all.getX(), -0.5);
    EXPECT_DOUBLE_EQ(all.getY(), 0.0);
    EXPECT_DOUBLE_EQ(all.getZ(), 2.0);
    EXPECT_EQ(o.getInitialPosition().getZ(), 3.0);  // the two parts stay apart
    EXPECT_EQ(o.getTranslate().getZ(), -1.0);
}

TEST_F(ObjectTest, DrawWithoutAModelLeavesTheMatrixStackAsItWas) {
    Object o;
    // Position, rotation and scale all differ from their defaults, so a transform left behind by
    // draw() would show in the matrix.
    o.setInitialPosition(Vector3(1, 2, 3));
    o.setRotate(Vector3(10, 20, 30));
    o.setScale(Vector3(2, 2, 2));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A base matrix other than the identity also exposes a draw() that resets the matrix instead
    // of restoring it.
    glTranslatef(0.25f, 0, 0);
    GLint depthBefore = 0, depthAfter = 0;
    GLfloat before[16], after[16];
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    const auto polygons = glwindow::capturePolygons([&] { o.draw(); });
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_TRUE(polygons.empty());
    EXPECT_EQ(depthAfter, depthBefore);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(after[k], before[k]);
}

TEST_F(ObjectTest, SkinnedLoadMapsActionIdsAndTheFirstAnimationDrives) {
    TestObject o;
    // Files and action ids pair up by position: STILL gets animation 0 and WALK animation 1.
    o.loadSkinned("mesh/Probe.rvm", {"mesh/Mark2.rva", "mesh/Mark3.rva"}, {ANIMATION_STILL, ANIMATION_WALK});
    ASSERT_NE(o.model(), nullptr);
    EXPECT_TRUE(o.*ObjectAccess::dynamic());
    const std::map<int, unsigned int> expected = {{ANIMATION_STILL, 0u}, {ANIMATION_WALK, 1u}};
    EXPECT_EQ(o.actions(), expected);
    EXPECT_EQ(boneMark(&o), 2.0f);  // animation 0, though animation 1 was added last

    struct Step {
        int action;
        float mark;
    };
    // Each step starts from the state the one before left, so the order matters; the last one
    // shows that the first mapping still works after the others.
    const Step steps[] = {
        {ANIMATION_WALK, 3.0f},
        {ANIMATION_WALK, 3.0f},   // again: no visible change
        {ANIMATION_DANCE, 3.0f},  // no entry: nothing changes
        {1, 3.0f},
        {ANIMATION_STILL, 2.0f},
    };
    for (const Step& s : steps) {
        o.changeAction(s.action);
        EXPECT_EQ(boneMark(&o), s.mark) << "after action " << s.action;
    }

    // The new animation takes the next index, 2, and Ramp stands at keyframe 0, so the mark reads
    // 1.
    o.add("mesh/Ramp.rva", ANIMATION_CRY);  // drives at once
    EXPECT_EQ(o.actions()[ANIMATION_CRY], 2u);
    EXPECT_EQ(boneMark(&o), 1.0f);

    // Loading again replaces the model and its actions.
    o.loadSkinned("mesh/Probe.rvm", {"mesh/Mark3.rva"}, {ANIMATION_DANCE});
    // Indices start again at 0 with the new model, and the entries for STILL, WALK and CRY are
    // gone.
    const std::map<int, unsigned int> replaced = {{ANIMATION_DANCE, 0u}};
    EXPECT_EQ(o.actions(), replaced);
    EXPECT_EQ(boneMark(&o), 3.0f);
    // The same mesh file loaded without animations counts as static, so the load call decides this
    // and not the file.
    o.loadStatic("mesh/Probe.rvm");
    EXPECT_TRUE(o.actions().empty());
    EXPECT_FALSE(o.*ObjectAccess::dynamic());
}

TEST_F(ObjectTest, StaticModelIgnoresActionsAndAnimationSteps) {
    TestObject o;
    o.loadStatic("mesh/Probe.rvm");
    ASSERT_NE(o.model(), nullptr);
    EXPECT_FALSE(o.*ObjectAccess::dynamic());
    // Give the static model an animation behind the object's back: an action
    // must still not bind it, nor may addAnimation add one.
    o.model()->AddAnim("mesh/Mark3.rva", 0);
    // With this entry the action can be found, which leaves the model being static as the reason
    // for not binding it.
    o.actions()[ANIMATION_WALK] = 0;
    o.changeAction(ANIMATION_WALK);
    EXPECT_EQ(boneMark(&o), 1.0f);  // unbound bones read the identity
    o.add("mesh/Mark2.rva", ANIMATION_STILL);
    EXPECT_EQ(o.actions().count(ANIMATION_STILL), 0u);
    setFrame(0.05);
    o.updateAnimation();
    // A bound Mark3 would read 3 and a bound Mark2 would read 2, so 1 rules out both.
    EXPECT_EQ(boneMark(&o), 1.0f);
}

TEST_F(ObjectTest, UpdateAnimationAdvancesByTheFrameInterval) {
    // Ramp: bone 0 scaled 1 in keyframe 0 and 2 in keyframe 1; at 15
    // keyframes a second a step of t seconds blends 15 t of the way.
    struct Case {
        double frame;
        float mark;
    };
    // 0.02 s blends 15 * 0.02 = 0.3 of the way, giving 1.3, and 0.05 s blends 0.75, giving 1.75;
    // both stay short of keyframe 1.
    const Case cases[] = {{0.0, 1.0f}, {0.02, 1.3f}, {0.05, 1.75f}};
    for (const Case& c : cases) {
        // A fresh object for each case starts at keyframe 0, so the steps do not add up.
        TestObject o;
        o.loadSkinned("mesh/Probe.rvm", {"mesh/Ramp.rva"}, {ANIMATION_STILL});
        setFrame(c.frame);
        o.updateAnimation();
        EXPECT_NEAR(boneMark(&o), c.mark, 1e-4) << "frame " << c.frame;
    }
}

TEST_F(ObjectTest, AMissingFileThrowsFromTheReaderAndLeavesNoTrace) {
    const std::vector<long> before = registeredIds();
    // The reader names the file on standard output before it throws a plain int, so the output is
    // captured for the checks below.
    CoutCapture out;
    EXPECT_THROW(
        {
            TestObject o;
            o.loadStatic("mesh/NoSuchMesh.rvm");
        },
        int);
    // The mesh exists here, so the failure comes from the animation, after loading has begun.
    EXPECT_THROW(
        {
            TestObject o;
            o.loadSkinned("mesh/Probe.rvm", {"mesh/NoSuchAnim.rva"}, {ANIMATION_STILL});
        },
        int);
    EXPECT_NE(out.text().find("mesh/NoSuchMesh.rvm"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("mesh/NoSuchAnim.rva"), std::string::npos) << out.text();
    // Each object is destroyed as the exception leaves its block, which must also take it off the
    // registry.
    EXPECT_EQ(registeredIds(), before);
}

}  // namespace
