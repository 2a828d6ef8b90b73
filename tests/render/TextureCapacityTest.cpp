// The manager's fixed capacity of 100 textures. Its own process, so that no
// other test has used slots before it.
#include <string>
#include <vector>

#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "tests/support/GlWindowFixture.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ScratchDir.h"
#include "render/Texture.h"

TEST_F(GlWindowFixture, HundredthFileIsAcceptedAndTheNextRefused) {
    ScratchDir dir;
    dir.enter();
    dir.makeDirs("images");
    Texture* manager = Texture::getInstance();
    std::vector<GLuint> names;
    for (int i = 0; i < 101; ++i) {
        const std::string file = "images/t" + std::to_string(i) + ".png";
        ASSERT_TRUE(imagefiles::writePng(file, 1, 1, 3, {static_cast<unsigned char>(i), 0, 0}));
    }
    for (int i = 0; i < 100; ++i) {
        names.push_back(manager->createTexture("images/t" + std::to_string(i) + ".png"));
        ASSERT_NE(names.back(), 0u) << "file " << i;
    }

    ::testing::internal::CaptureStderr();
    const GLuint refused = manager->createTexture("images/t100.png");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(err, "Texture: 55:\tToo Many Textures !! Quitting ...\n");

    // A refusal is final for new names but costs the first hundred nothing.
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(manager->createTexture("images/t" + std::to_string(i) + ".png"), names[i]);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(manager->createTexture("images/missing.png"), 0u);
}
