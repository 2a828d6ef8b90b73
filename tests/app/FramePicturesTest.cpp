// The same match, played twice in-process from a driven clock with the
// game's own assets and loops: once drawing every frame in full, once
// starting frames from the still scene's copy. Every frame swapped (the
// match, the beam that ends it, the final sequence) must show the same
// pixels both times.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "app/Platform.h"
#include "camera/Camera.h"
#include "tests/support/CoutCapture.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/GlWindowFixture.h"
#include "hud/HudInGame.h"
#include "render/StillScene.h"
#include "math/Vector3.h"
#include "game/World.h"
#include "app/main.h"

namespace {

// Every frame the loops swap, as a hash, and every tenth one whole.
struct Recording {
    std::vector<std::uint64_t> hashes;
    std::vector<std::vector<unsigned char>> sampled;
};
Recording* g_recording = nullptr;

std::uint64_t fnv1a(const std::vector<unsigned char>& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

}  // namespace

// The loops' swaps pass here: the frame is read before it is shown, and the
// driven clock moves on by one frame of 16 ms.
extern "C" void SDL_GL_SwapBuffers(void) {
    using Fn = void (*)(void);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
    if (g_recording) {
        std::vector<unsigned char> frame = glwindow::readFrame();
        g_recording->hashes.push_back(fnv1a(frame));
        if (g_recording->hashes.size() % 10 == 1) g_recording->sampled.push_back(std::move(frame));
    }
    real();
    gametest::advance(16);
}

namespace {

class FramePictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(chdir(VELMORAK_ASSET_DIR), 0) << VELMORAK_ASSET_DIR;
    }
    void SetUp() override {
        static const bool open = initializeSDL() && createWindow("Velmorak", false);
        ASSERT_TRUE(open) << SDL_GetError();
        static const bool cached = StillScene::probe();
        ASSERT_TRUE(cached) << "this driver offers no framebuffer objects";
        initializeGL();
        Camera* camera = Camera::getInstance();
        camera->setScreenSize(1024, 768);
        camera->positionCamera(Vector3(0, 8, 13), Vector3(0, 0, 2), Vector3(0, 1, 0));
        gametest::installClock();
        gametest::setStep(0);
        gametest::installKeys();
    }
    void TearDown() override {
        StillScene::forceUncached(false);
    }

    // One match from its set-up to the end of its final sequence, from the
    // same start: the clock and the frame interval, the counter, and the
    // normal that start-up leaves current (the backdrop is lit by it).
    static Recording play(bool uncached) {
        StillScene::forceUncached(uncached);
        gametest::setTime(100000);
        Camera::getInstance()->update();
        gametest::advance(16);
        HudInGame::getInstance()->update(30.0f);
        const GLfloat startNormal[3] = {0.0f, 0.0f, 1.0f};
        Platform::setNormal(startNormal);
        Recording recording;
        g_recording = &recording;
        World::getInstance()->reset();
        const int done = runMatch();
        if (done == MATCH_PLAYER_WINS || done == MATCH_SHIPS_WIN) runFinalAnimation(done);
        g_recording = nullptr;
        return recording;
    }
};

}  // namespace

TEST_F(FramePictures, TheStillSceneCopyChangesNoPixelOfAMatch) {
    CoutCapture out;
    const Recording drawn = play(true);
    const StillScene::Counts before = StillScene::counts();
    const Recording copied = play(false);
    const StillScene::Counts after = StillScene::counts();

    // A lost match: the beam, then three seconds of the final sequence.
    ASSERT_NE(out.text().find("SpaceShips win"), std::string::npos) << out.text();
    ASSERT_GT(drawn.hashes.size(), 200u);
    ASSERT_EQ(copied.hashes.size(), drawn.hashes.size()) << "the two matches did not last as long";
    // The copy was used for nearly every frame: drawn again only for the
    // first frames, whose current normal differs.
    EXPECT_LE(after.recordings - before.recordings, 3u);
    EXPECT_GE(after.restores - before.restores, copied.hashes.size() - 3);

    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < drawn.hashes.size(); ++i) {
        if (drawn.hashes[i] != copied.hashes[i]) differing.push_back(i);
    }
    EXPECT_TRUE(differing.empty()) << differing.size() << " of " << drawn.hashes.size()
                                   << " frames differ, the first is frame " << differing.front();
    for (std::size_t k = 0; k < drawn.sampled.size() && k < copied.sampled.size(); ++k) {
        EXPECT_EQ(glwindow::differingPixels(drawn.sampled[k], copied.sampled[k]), 0) << "frame " << 10 * k;
    }
}
