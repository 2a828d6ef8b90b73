/*
 * Puts a test in a known state: window, font library and assets ready, keys released, the clock
 * standing still, no pad source and a zero frame interval.
 */
#include "tests/game/GameFixture.h"

#include <cmath>

#include "app/Input.h"
#include "render/SuperModel.h"

float boneMark(Object* object) {
    SuperModel* model = object->*ObjectAccess::mesh();
    if (!model) return 0.0f;
    rv::Matrix m;
    model->GetTransform(0, m);
    return m.matrix[0][0];
}

void GameFixture::SetUp() {
    std::string why;
    ASSERT_TRUE(glwindow::open(&why)) << why;
    // The static makes TTF_Init run once per process; later tests reuse its result.
    static bool ttf = TTF_Init() == 0;
    ASSERT_TRUE(ttf) << "SDL_ttf did not start";
    ASSERT_TRUE(gametest::enterAssetFolder(&why)) << why;
    gametest::installClock();
    gametest::setStep(0);
    gametest::setClockHook(nullptr);
    gametest::installKeys();
    Input::setPadSource(nullptr);
    setFrame(0.0);
}

void GameFixture::TearDown() {
    gametest::setStep(0);
    gametest::setClockHook(nullptr);
    gametest::releaseAllKeys();
    Input::setPadSource(nullptr);
}

void GameFixture::setFrame(double seconds) {
    CoutCapture quiet;  // the fps lines are not under test here
    // Sets the reading the interval starts from; 0.02 then advances 20 ms.
    Camera::getInstance()->update();
    gametest::advance(static_cast<std::uint32_t>(std::lround(seconds * 1000.0)));
    Camera::getInstance()->update();
}
