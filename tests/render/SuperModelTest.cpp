// Models drawn through real OpenGL: positions caught in a feedback buffer,
// textures read back as pixels, texture binds counted at the GL entry point.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <cmath>
#include <string>
#include <vector>

#include <GL/glu.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "tests/support/GlWindowFixture.h"
#include "tests/support/ImageFiles.h"
#include "tests/render/ImmediateDrawing.h"
#include "tools/rvformat/RvFormat.h"
#include "tests/support/ScratchDir.h"
#include "render/FixedGlState.h"
#include "render/SuperModel.h"
#include "render/UserFunctionTexture.h"

// Every glBindTexture of this process passes here on its way to OpenGL, so
// a test can count the binds that one draw() makes.
namespace {
int g_binds = 0;
std::vector<GLuint> g_bound;
}

extern "C" void glBindTexture(GLenum target, GLuint texture) {
    using Fn = void (*)(GLenum, GLuint);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glBindTexture"));
    ++g_binds;
    g_bound.push_back(texture);
    real(target, texture);
}

namespace {

using glwindow::FeedbackVertex;

// A square of side `size` in the XY plane with its lower-left corner at
// (x, y), corners counter-clockwise, texture coordinates 0..1, every vertex
// wholly on influence slot 0.
rvformat::MeshSurface square(const std::string& texture, float x, float y, float size) {
    rvformat::MeshSurface s;
    s.texture = texture;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        rvformat::MeshVertex v;
        v.x = x + c[0] * size;
        v.y = y + c[1] * size;
        v.z = 0;
        v.c = 1;
        v.u = c[0];
        v.v = c[1];
        v.weights = {1.0f};
        s.vertices.push_back(v);
    }
    s.faces.push_back(rvformat::MeshFace{{0, 1, 2, 3}});
    return s;
}

// Two bones; bone 1 moves by (10 * i, 0, 0) in keyframe i. (The reader puts
// the root, bone 0, back at the origin, so the motion is given to bone 1.)
rvformat::AnimData slide(int frames) {
    rvformat::AnimData anim;
    anim.numBones = 2;
    for (int i = 0; i < frames; ++i) {
        rvformat::Matrix16 moved = rvformat::identity();
        moved[12] = 10.0f * static_cast<float>(i);
        anim.frames.push_back({rvformat::identity(), moved});
    }
    return anim;
}

class SuperModelTest : public GlWindowFixture {
protected:
    void SetUp() override {
        GlWindowFixture::SetUp();
        _dir.enter();
        _dir.makeDirs("images");
        _dir.makeDirs("mesh");
        // Model units are window pixels.
        glMatrixMode(GL_PROJECTION);
        glOrtho(0, 1024, 0, 768, -100, 100);
        glMatrixMode(GL_MODELVIEW);
    }

    std::string file(const std::string& suffix) const {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + suffix;
    }

    std::string writeMesh(const rvformat::MeshData& mesh) {
        const std::string name = "mesh/" + file(std::to_string(_meshes++) + ".rvm");
        EXPECT_TRUE(rvformat::writeFile(name, rvformat::encodeMesh(mesh)));
        return name;
    }

    std::string writeAnim(const rvformat::AnimData& anim) {
        const std::string name = "mesh/" + file("anim.rva");
        EXPECT_TRUE(rvformat::writeFile(name, rvformat::encodeAnim(anim)));
        return name;
    }

    // The corners of every polygon that draw() sends down the pipeline.
    static std::vector<std::vector<FeedbackVertex>> drawn(SuperModel& model) {
        return glwindow::capturePolygons([&] { model.draw(); });
    }

    ScratchDir _dir;
    UserFunctionTexture _textures;
    int _meshes = 0;
};

using Polygons = std::vector<std::vector<FeedbackVertex>>;

// Polygons first..first + count of a capture (OpenGL may hand a polygon to
// feedback as a fan of triangles).
Polygons slice(const Polygons& all, std::size_t first, std::size_t count) {
    if (first + count > all.size()) return {};
    return Polygons(all.begin() + first, all.begin() + first + count);
}

// The triangles show the square with lower-left corner (x, y): every corner
// drawn is one of its four, with the texture coordinates of that corner, and
// all four are drawn.
void expectSquareAt(const Polygons& triangles, float x, float y, float size) {
    ASSERT_FALSE(triangles.empty());
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    bool seen[4] = {false, false, false, false};
    for (const auto& polygon : triangles) {
        for (const FeedbackVertex& v : polygon) {
            int match = -1;
            for (int i = 0; i < 4; ++i) {
                if (std::fabs(v.x - (x + corners[i][0] * size)) < 0.01f &&
                    std::fabs(v.y - (y + corners[i][1] * size)) < 0.01f) {
                    match = i;
                }
            }
            ASSERT_GE(match, 0) << "unexpected corner (" << v.x << ", " << v.y << ")";
            seen[match] = true;
            EXPECT_NEAR(v.s, corners[match][0], 1e-6);
            EXPECT_NEAR(v.t, corners[match][1], 1e-6);
        }
    }
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(seen[i]) << "corner " << i << " not drawn";
}

}  // namespace

TEST_F(SuperModelTest, StaticModelShowsItsBindMeshWhateverTheClock) {
    rvformat::MeshData mesh;
    mesh.surfaces.push_back(square("a.png", 100, 200, 50));
    mesh.surfaces.push_back(square("b.png", 300, 200, 20));
    SuperModel model(rv::STATIC, &_textures);
    model.AddMesh(writeMesh(mesh));

    for (float step : {0.0f, 0.5f / 15, 1.7f / 15}) {
        SCOPED_TRACE(step);
        model.Update(step);
        const auto polygons = drawn(model);
        ASSERT_EQ(polygons.size(), 4u);  // two triangles per square
        expectSquareAt(slice(polygons, 0, 2), 100, 200, 50);
        expectSquareAt(slice(polygons, 2, 2), 300, 200, 20);
    }
    GLboolean texturing = GL_FALSE;
    glGetBooleanv(GL_TEXTURE_2D, &texturing);
    EXPECT_EQ(texturing, GL_TRUE);
}

TEST_F(SuperModelTest, DeformableModelBlendsItsTwoPoses) {
    rvformat::MeshData mesh;
    mesh.influences = {1};
    mesh.surfaces.push_back(square("skin.png", 100, 100, 40));
    SuperModel model(rv::DEFORMABLE, &_textures);
    model.AddAnim(writeAnim(slide(5)), 0);
    for (unsigned int b = 0; b < model.getNumBones(); ++b) model.Bind(b, 0);
    model.AddMesh(writeMesh(mesh));

    // One keyframe boundary later the previous pose is keyframe 1 (+10) and
    // the next one keyframe 2 (+20).
    model.Update(1.0f / 15);
    {
        SCOPED_TRACE("timeweight 0: the previous pose");
        const auto polygons = drawn(model);
        expectSquareAt(polygons, 110, 100, 40);
    }
    model.Update(0.25f / 15);
    {
        SCOPED_TRACE("timeweight 0.25");
        const auto polygons = drawn(model);
        expectSquareAt(polygons, 112.5f, 100, 40);
    }
    model.Update(0.74f / 15);
    {
        SCOPED_TRACE("timeweight 0.99: nearly the next pose");
        const auto polygons = drawn(model);
        expectSquareAt(polygons, 119.9f, 100, 40);
    }
}

TEST_F(SuperModelTest, BlendedNormalsReachTheLighting) {
    // From keyframe 2 on, bone 1 sends z into x (row 2 = (1, 0, 0)): a square
    // in the z = 0 plane keeps its place while its normal +Z becomes +X. With
    // one white light from +Z, the lit colour is the normalised normal's z.
    rvformat::Matrix16 tilted = rvformat::identity();
    tilted[8] = 1;
    tilted[10] = 0;
    rvformat::AnimData anim;
    anim.numBones = 2;
    anim.frames = {{rvformat::identity(), rvformat::identity()},
                   {rvformat::identity(), rvformat::identity()},
                   {rvformat::identity(), tilted},
                   {rvformat::identity(), tilted}};
    rvformat::MeshData mesh;
    mesh.influences = {1};
    mesh.surfaces.push_back(square("none.png", 200, 200, 40));
    SuperModel model(rv::DEFORMABLE, &_textures);
    model.AddAnim(writeAnim(anim), 0);
    model.Bind(0, 0);
    model.Bind(1, 0);
    model.AddMesh(writeMesh(mesh));
    model.Update(1.0f / 15);  // previous: keyframe 1 (+Z), next: keyframe 2 (+X)

    const GLfloat black[4] = {0, 0, 0, 1};
    const GLfloat white[4] = {1, 1, 1, 1};
    const GLfloat fromZ[4] = {0, 0, 1, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_POSITION, fromZ);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);

    struct Case {
        float step;      // further clock advance, keyframes
        float lit;       // expected diffuse term at every corner
    };
    // At clock t the blended normal is (t, 0, 1 - t); lit = its normalised z.
    const Case cases[] = {{0.0f, 1.0f},
                          {0.5f, std::sqrt(0.5f)},
                          {0.4f, 0.1f / std::sqrt(0.9f * 0.9f + 0.1f * 0.1f)}};
    for (const Case& c : cases) {
        model.Update(c.step / 15);
        SCOPED_TRACE(c.step);
        const auto polygons = drawn(model);
        expectSquareAt(polygons, 200, 200, 40);
        for (const auto& polygon : polygons) {
            for (const auto& v : polygon) EXPECT_NEAR(v.r, c.lit, 0.01);
        }
    }
}

TEST_F(SuperModelTest, EachSurfaceIsDrawnWithItsOwnTexture) {
    ASSERT_TRUE(imagefiles::writePng("images/" + file("red.png"), 2, 2, 3, imagefiles::solid(2, 2, {255, 0, 0})));
    ASSERT_TRUE(imagefiles::writePng("images/" + file("blue.png"), 2, 2, 3, imagefiles::solid(2, 2, {0, 0, 255})));
    rvformat::MeshData mesh;
    mesh.surfaces.push_back(square("C:/art/" + file("red.png"), 100, 100, 64));
    mesh.surfaces.push_back(square(file("blue.png"), 300, 100, 64));
    mesh.surfaces.push_back(square(file("missing.png"), 500, 100, 64));
    SuperModel model(rv::STATIC, &_textures);
    model.AddMesh(writeMesh(mesh));

    glClear(GL_COLOR_BUFFER_BIT);
    model.draw();
    const glwindow::Rgb red = glwindow::readPixel(132, 132);
    const glwindow::Rgb blue = glwindow::readPixel(332, 132);
    const glwindow::Rgb plain = glwindow::readPixel(532, 132);
    EXPECT_EQ(red.r, 255); EXPECT_EQ(red.g, 0); EXPECT_EQ(red.b, 0);
    EXPECT_EQ(blue.r, 0); EXPECT_EQ(blue.g, 0); EXPECT_EQ(blue.b, 255);
    // No image: texture 0, drawn in the current colour.
    EXPECT_EQ(plain.r, 255); EXPECT_EQ(plain.g, 255); EXPECT_EQ(plain.b, 255);
}

TEST_F(SuperModelTest, OneTextureBindPerSurface) {
    // Two meshes of three surfaces each, over two images and one missing one.
    ASSERT_TRUE(imagefiles::writePng("images/" + file("one.png"), 1, 1, 3, {1, 2, 3}));
    ASSERT_TRUE(imagefiles::writePng("images/" + file("two.png"), 1, 1, 3, {4, 5, 6}));
    const std::string names[3] = {file("one.png"), file("two.png"), file("none.png")};
    SuperModel model(rv::STATIC, &_textures);
    for (int m = 0; m < 2; ++m) {
        rvformat::MeshData mesh;
        for (int s = 0; s < 3; ++s) mesh.surfaces.push_back(square(names[(s + m) % 3], 10.0f * s, 50.0f * m, 5));
        model.AddMesh(writeMesh(mesh));
    }
    g_binds = 0;
    g_bound.clear();
    model.draw();
    EXPECT_EQ(g_binds, 6);
    ASSERT_EQ(g_bound.size(), 6u);
    // The same image gives the same texture wherever it is named; the missing one gives 0.
    EXPECT_NE(g_bound[0], 0u);
    EXPECT_NE(g_bound[1], 0u);
    EXPECT_EQ(g_bound[2], 0u);
    EXPECT_EQ(g_bound[3], g_bound[1]);
    EXPECT_EQ(g_bound[4], 0u);
    EXPECT_EQ(g_bound[5], g_bound[0]);
}

namespace {

// The game's own models, drawn under the game's lighting, camera and
// projection, from arrays and as the polygons they used to be sent as.
class GameModelPictures : public GlWindowFixture {
protected:
    void SetUp() override {
        GlWindowFixture::SetUp();
        ASSERT_EQ(chdir(VELMORAK_ASSET_DIR), 0) << VELMORAK_ASSET_DIR;
        FixedGlState::apply();
        glDisable(GL_TEXTURE_2D);  // each drawing below turns it on itself
        const GLfloat overhead[] = {0.0f, 0.0f, 1.0f, 0.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, overhead);
        glEnable(GL_POLYGON_SMOOTH);
        glMatrixMode(GL_PROJECTION);
        gluPerspective(45.0, 1024.0 / 768.0, 1.0, 2500.0);
        glMatrixMode(GL_MODELVIEW);
        gluLookAt(0, 8, 13, 0, 0, 2, 0, 1, 0);
    }
    void TearDown() override {
        glShadeModel(GL_SMOOTH);
        ASSERT_EQ(chdir(_previous.c_str()), 0);
    }

    struct Picture {
        std::vector<unsigned char> pixels;
        GLfloat normal[4];
        GLfloat texCoord[4];
    };

    // One frame of the model alone, and what it left current.
    static Picture frame(const std::function<void()>& draw) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glNormal3f(0.25f, -0.5f, 0.75f);
        glTexCoord2f(-3.0f, 7.0f);
        draw();
        Picture p;
        p.pixels = glwindow::readFrame();
        glGetFloatv(GL_CURRENT_NORMAL, p.normal);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, p.texCoord);
        return p;
    }

    static void expectSamePicture(SuperModel& model, const char* what) {
        SCOPED_TRACE(what);
        const Picture arrays = frame([&] { model.draw(); });
        const Picture polygons = frame([&] { immediate::drawModel(model); });
        EXPECT_EQ(glwindow::differingPixels(arrays.pixels, polygons.pixels), 0);
        // The model must show, or the comparison proves nothing.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        EXPECT_GT(glwindow::differingPixels(arrays.pixels, glwindow::readFrame()), 5000);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(arrays.normal[i], polygons.normal[i]) << "normal " << i;
        for (int i = 0; i < 2; ++i) EXPECT_EQ(arrays.texCoord[i], polygons.texCoord[i]) << "texture " << i;
    }

    std::string _previous = std::filesystem::current_path().string();
    UserFunctionTexture _textures;
};

}  // namespace

TEST_F(GameModelPictures, StaticModelsMatchTheirPolygons) {
    SuperModel arena(rv::STATIC, &_textures);
    arena.AddMesh("mesh/IceCreamWorld.rvm");
    glDisable(GL_CULL_FACE);  // as the world draws it
    expectSamePicture(arena, "arena");
    glEnable(GL_CULL_FACE);

    SuperModel ship(rv::STATIC, &_textures);
    ship.AddMesh("mesh/SpaceShip.rvm");
    glPushMatrix();
    glTranslatef(0.5f, 2.5f, 5.0f);
    glRotatef(-35.0f, 1, 0, 0);
    glScalef(2.5f, 2.5f, 2.5f);
    expectSamePicture(ship, "saucer");
    glPopMatrix();
}

TEST_F(GameModelPictures, BlendedPosesMatchTheirPolygons) {
    struct Case {
        const char* animation;
        float clock;  // keyframes played before the picture, fraction included
    };
    const Case cases[] = {{"mesh/Duke_Still.rva", 0.0f},  {"mesh/Duke_Walk.rva", 1.37f},
                          {"mesh/Duke_Walk.rva", 5.81f},  {"mesh/Duke_Dance.rva", 3.5f},
                          {"mesh/Duke_Cry.rva", 2.93f}};
    for (const Case& c : cases) {
        SuperModel duke(rv::DEFORMABLE, &_textures);
        const unsigned int a = duke.AddAnim(c.animation, 0);
        for (unsigned int b = 0; b < duke.getNumBones(); ++b) duke.Bind(b, a);
        duke.AddMesh("mesh/Duke.rvm");
        // One keyframe boundary per update at most.
        for (float left = c.clock; left > 0.0f; left -= 0.9f) duke.Update(std::min(left, 0.9f) / 15.0f);
        glPushMatrix();
        glTranslatef(0.0f, 1.0f, 6.0f);
        glRotatef(200.0f, 0, 1, 0);
        glScalef(3.0f, 3.0f, 3.0f);
        expectSamePicture(duke, (std::string(c.animation) + " at " + std::to_string(c.clock)).c_str());
        glPopMatrix();
    }
}
