// The texture callback: a mesh's texture names to textures under images/.
#include <string>

#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "tests/support/GlWindowFixture.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ScratchDir.h"
#include "render/Texture.h"
#include "render/UserFunctionTexture.h"

namespace {

// Fixture that moves into a scratch directory, since the paths under images/ are relative. The
// folder is made first so that the tests can write pictures into it.
class UserFunctionTextureTest : public GlWindowFixture {
protected:
    void SetUp() override {
        GlWindowFixture::SetUp();
        _dir.enter();
        _dir.makeDirs("images");
    }
    ScratchDir _dir;
};

}  // namespace

TEST_F(UserFunctionTextureTest, NamesAreLookedUpByBaseNameUnderImages) {
    ASSERT_TRUE(imagefiles::writePng("images/skin.png", 1, 1, 3, {1, 2, 3}));
    // The doubled backslash is one character in the file's name, so this is a second picture
    // directly in images/, not one in a subfolder.
    ASSERT_TRUE(imagefiles::writePng("images/art\\skin.png", 1, 1, 3, {4, 5, 6}));
    struct Case {
        const char* stored;     // as the mesh file names it
        const char* requested;  // what the texture manager is asked for
    };
    const Case cases[] = {
        {"C:/art/skin.png", "images/skin.png"},
        {"skin.png", "images/skin.png"},
        {"/abs/deep/dir/skin.png", "images/skin.png"},
        {"art\\skin.png", "images/art\\skin.png"},  // a backslash is part of the name
    };
    UserFunctionTexture callback;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        void* userData = nullptr;
        callback(c.stored, userData);
        // Asking the manager for the expected path must give the same texture name the callback
        // stored, so this also relies on one path keeping one texture.
        const GLuint expected = Texture::getInstance()->createTexture(c.requested);
        // Two failed loads would both give 0 and compare equal, so 0 is ruled out first.
        ASSERT_NE(expected, 0u);
        EXPECT_EQ(UserFunctionTexture::textureOf(userData), expected);
    }
}

TEST_F(UserFunctionTextureTest, NameEndingInSlashGivesTextureZero) {
    UserFunctionTexture callback;
    // Starts as a non-null value so that the null found afterwards must have been written by the
    // callback.
    void* userData = reinterpret_cast<void*>(0x1234);
    ::testing::internal::CaptureStderr();
    // Nothing follows the last slash, so the base name is empty and the path tried is just
    // images/, which fails to load.
    callback("textures/", userData);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(userData, nullptr);
    EXPECT_NE(err.find("Error Loading texture: images/: "), std::string::npos) << err;
}

TEST_F(UserFunctionTextureTest, UserDataHoldsTheTextureNameLosslessly) {
    // The two largest values would expose a conversion that goes through a signed or narrower
    // type.
    const unsigned int names[] = {0u, 1u, 77u, 0x7FFFFFFFu, 0xFFFFFFFFu};
    for (unsigned int name : names) {
        void* userData = reinterpret_cast<void*>(static_cast<std::uintptr_t>(name));
        EXPECT_EQ(UserFunctionTexture::textureOf(userData), name);
    }
}
