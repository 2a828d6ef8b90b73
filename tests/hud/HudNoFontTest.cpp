// The overlays without their font (and the menu without its picture): each
// says so once and goes on without drawing text. One test per overlay, as
// the overlays report at their construction.
#include <unistd.h>

#include <cstring>
#include <string>

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "tests/support/GlWindowFixture.h"
#include "hud/HudInGame.h"
#include "hud/HudMessage.h"
#include "tests/hud/HudTestSupport.h"
#include "hud/MainMenu.h"

namespace {

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new OverlayEnvironment(false, false));

template <typename Overlay>
std::vector<std::vector<glwindow::FeedbackVertex>> drawnBy(Overlay* overlay) {
    return glwindow::capturePolygons([&] { overlay->draw(); });
}

void pushKey(SDLKey key) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

}  // namespace

TEST_F(GlWindowFixture, CounterWithoutFontReportsAndDrawsNothing) {
    ::testing::internal::CaptureStderr();
    HudInGame* counter = HudInGame::getInstance();
    HudInGame::getInstance();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error loading font\nBad surface\n");
    EXPECT_TRUE(drawnBy(counter).empty());

    ::testing::internal::CaptureStderr();
    counter->update(12.5f);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Bad surface\n");
    EXPECT_TRUE(drawnBy(counter).empty());
}

TEST_F(GlWindowFixture, MessageWithoutFontReportsAndDrawsNothing) {
    ::testing::internal::CaptureStderr();
    HudMessage* message = HudMessage::getInstance();
    HudMessage::getInstance();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error loading font\n");

    ::testing::internal::CaptureStderr();
    message->addMessage("Winner !", 3.0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Bad surface\n");
    EXPECT_TRUE(drawnBy(message).empty());
}

TEST_F(GlWindowFixture, MenuWithoutFontOrPictureShowsWhiteAndStillAnswersKeys) {
    alarm(120);
    ::testing::internal::CaptureStderr();
    MainMenu* menu = MainMenu::getInstance();
    MainMenu::getInstance();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The font first, then the picture (with SDL's reason), then the first
    // label; the second label is not attempted.
    const std::string font = "Error loading font\n";
    const std::string picture = "Texture: 192:\tError Loading texture: images/MainMenuBackground.png: ";
    const std::string label = "Bad surface\n";
    ASSERT_EQ(err.substr(0, font.size()), font) << err;
    ASSERT_EQ(err.substr(font.size(), picture.size()), picture) << err;
    const std::string rest = err.substr(font.size() + picture.size());
    ASSERT_GE(rest.size(), label.size() + 1) << err;
    EXPECT_EQ(rest.substr(rest.size() - label.size()), label) << err;
    EXPECT_EQ(rest.find('\n'), rest.size() - label.size() - 1) << "one line for the picture: " << err;

    // Only the background, untextured: white over the whole screen.
    const auto shown = overlay::visible(drawnBy(menu));
    EXPECT_EQ(shown.size(), 2u);  // the background quad as two triangles
    menu->draw();
    glReadBuffer(GL_FRONT);
    for (const auto& p : {glwindow::readPixel(2, 2), glwindow::readPixel(682, 384), glwindow::readPixel(1020, 760)}) {
        EXPECT_EQ(p.r, 255);
        EXPECT_EQ(p.g, 255);
        EXPECT_EQ(p.b, 255);
    }
    glReadBuffer(GL_BACK);

    pushKey(SDLK_DOWN);
    pushKey(SDLK_RETURN);
    EXPECT_FALSE(menu->run());
    pushKey(SDLK_UP);
    pushKey(SDLK_RETURN);
    EXPECT_TRUE(menu->run());
    alarm(0);
}
