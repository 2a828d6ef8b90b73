// The overlay base and the two game overlays (counter, centred message),
// drawn through real OpenGL with the real font.
#include <cmath>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "tests/support/GlWindowFixture.h"
#include "hud/Hud.h"
#include "hud/HudInGame.h"
#include "hud/HudMessage.h"
#include "tests/hud/HudTestSupport.h"

namespace {

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new OverlayEnvironment(true, false));

const unsigned char kBlack[3] = {0, 0, 0};

// The protected tools of the base, opened up for testing.
class HudProbe : public Hud {
public:
    using Hud::end2DMode;
    using Hud::font;
    using Hud::GLLoadTexture;
    using Hud::powerOfTwo;
    using Hud::start2DMode;
};

using overlay::SurfacePtr;

// On a little-endian machine these masks lay a pixel out in memory as the bytes R, G, B, A, which
// is the order the tests write and the texture read-back returns. The returned pointer owns the
// surface.
SurfacePtr rgbaSurface(int w, int h, Uint32 flags) {
    return SurfacePtr(SDL_CreateRGBSurface(SDL_SWSURFACE | flags, w, h, 32, 0x000000FF, 0x0000FF00,
                                           0x00FF0000, 0xFF000000));
}

// Texel (x, y) of level 0 of a texture as RGBA bytes; row 0 first.
std::vector<unsigned char> texels(GLuint texture, int* w, int* h) {
    // The texture stays bound afterwards. The caller gets the real size through w and h and finds
    // texel (x, y) at byte (y * w + x) * 4.
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, h);
    std::vector<unsigned char> out(static_cast<std::size_t>(*w * *h * 4));
    // Rows are packed without padding, so the buffer of w * h * 4 bytes fits the data exactly.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// The state an overlay pass has to hand back unchanged. The blend function is left out on purpose:
// overlays do not restore it, and the tests check it on its own.
struct GlSnapshot {
    GLfloat projection[16];
    GLfloat modelview[16];
    GLint projectionDepth, modelviewDepth, matrixMode;
    GLboolean depth, cull, blend, lighting, texture;
};

// The matrix queries return the top of each stack, whatever the current matrix mode, so taking a
// snapshot changes nothing.
GlSnapshot snapshot() {
    GlSnapshot s;
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    s.depth = glIsEnabled(GL_DEPTH_TEST);
    s.cull = glIsEnabled(GL_CULL_FACE);
    s.blend = glIsEnabled(GL_BLEND);
    s.lighting = glIsEnabled(GL_LIGHTING);
    s.texture = glIsEnabled(GL_TEXTURE_2D);
    return s;
}

// Comparing the matrices alone would miss a push without a pop when the top happens to be equal,
// hence the stack depths as well.
void expectSameState(const GlSnapshot& a, const GlSnapshot& b) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(a.projection[i], b.projection[i]) << "projection " << i;
        EXPECT_FLOAT_EQ(a.modelview[i], b.modelview[i]) << "modelview " << i;
    }
    EXPECT_EQ(a.projectionDepth, b.projectionDepth);
    EXPECT_EQ(a.modelviewDepth, b.modelviewDepth);
    EXPECT_EQ(a.matrixMode, b.matrixMode);
    EXPECT_EQ(a.depth, b.depth);
    EXPECT_EQ(a.cull, b.cull);
    EXPECT_EQ(a.blend, b.blend);
    EXPECT_EQ(a.lighting, b.lighting);
    EXPECT_EQ(a.texture, b.texture);
}

// A scene state unlike the overlays' own: a perspective-ish projection, a
// moved model-view, depth test and lighting on, culling and blending off.
void sceneState() {
    // Both matrices start from identity, so repeated calls give the same state instead of piling
    // up transformations. The mode is left at GL_MODELVIEW, and a snapshot taken next expects it
    // back.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -0.75, 0.75, 1, 2500);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, -3);
    glRotatef(30, 0, 1, 0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

GLint blendSource() {
    GLint v = 0;
    glGetIntegerv(GL_BLEND_SRC, &v);
    return v;
}
GLint blendDestination() {
    GLint v = 0;
    glGetIntegerv(GL_BLEND_DST, &v);
    return v;
}

using Polygons = std::vector<std::vector<glwindow::FeedbackVertex>>;

// Collects the polygons of one draw call in window coordinates instead of painting them. Tests
// that also compare pixels therefore clear the buffer and draw a second time.
template <typename Overlay>
Polygons drawnBy(Overlay* overlay) {
    return glwindow::capturePolygons([&] { overlay->draw(); });
}

// Compares the box around the drawn polygons with the expected one. The polygons arrive already
// clipped to the window: a text starting at 959 has room for 65 pixels, so one 100 wide ends at
// 1024, not 1059. The assertion on empty leaves just this helper, and the calling test goes on.
void expectBounds(const Polygons& polygons, float left, float bottom, float w, float h) {
    const overlay::Bounds b = overlay::boundsOf(polygons);
    ASSERT_FALSE(b.empty) << "nothing drawn";
    EXPECT_FLOAT_EQ(b.left, left);
    EXPECT_FLOAT_EQ(b.bottom, bottom);
    EXPECT_FLOAT_EQ(b.right, std::min(left + w, 1024.0f));  // cut at the screen edge
    EXPECT_FLOAT_EQ(b.top, bottom + h);
}

}  // namespace

// Runs first in a full run: neither overlay has been touched yet.
TEST_F(GlWindowFixture, FreshCounterShows30AndFreshMessageNothing) {
    // The message is looked at before any test has called addMessage on it. The overlays are
    // shared instances, so text or a time set by an earlier test would still be there.
    const Polygons message = drawnBy(HudMessage::getInstance());
    EXPECT_TRUE(message.empty());

    HudInGame* counter = HudInGame::getInstance();
    const SurfacePtr thirty = overlay::renderText("30", 28);
    ASSERT_TRUE(thirty);
    expectBounds(drawnBy(counter), 959, 723, thirty->w, thirty->h);
    glClear(GL_COLOR_BUFFER_BIT);
    counter->draw();
    overlay::expectTextAt(GL_BACK, 959, 723, thirty.get(), kBlack);
}

// The overlays open each size of the font once and share it: the counter's
// 28 points, the message's and the menu's 56.
TEST_F(GlWindowFixture, EachFontSizeIsOpenedOnceAndShared) {
    TTF_Font* large = HudProbe::font(56);
    TTF_Font* small = HudProbe::font(28);
    ASSERT_NE(large, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_NE(large, small);
    // Asking again after both sizes are open shows that opening one does not push out the other.
    EXPECT_EQ(HudProbe::font(56), large);
    EXPECT_EQ(HudProbe::font(28), small);
    EXPECT_GT(TTF_FontHeight(large), TTF_FontHeight(small));
}

// The result is the smallest power of two not below the input, and never less than 1: 64 stays 64,
// 65 goes up to 128, and 0 or a negative input gives 1.
TEST(HudBase, PowerOfTwo) {
    const struct {
        int input, expected;
    } cases[] = {{-7, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {64, 64}, {65, 128}, {1000, 1024}};
    HudProbe hud;
    for (const auto& c : cases) EXPECT_EQ(hud.powerOfTwo(c.input), c.expected) << "input " << c.input;
}

// A surface of 100 x 40 needs a texture of 128 x 64. The image fills one corner of it, and the
// returned coordinates say how far it reaches.
TEST_F(GlWindowFixture, SurfaceBecomesPowerOfTwoTextureWithItsCoordinates) {
    SurfacePtr surface = rgbaSurface(100, 40, 0);
    ASSERT_TRUE(surface);
    SDL_LockSurface(surface.get());
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Rows are stepped by pitch, since SDL may pad them beyond width * 4 bytes.
            Uint8* p = static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
            // Red encodes the column and green the row, so a misplaced texel can be recognised.
            // The largest values, 99 * 2 = 198 and 39 * 6 = 234, still fit a byte.
            p[0] = static_cast<Uint8>(x * 2);
            p[1] = static_cast<Uint8>(y * 6);
            p[2] = 99;
            p[3] = 255;
        }
    }
    SDL_UnlockSurface(surface.get());

    HudProbe hud;
    // Preset to a value that is no valid result, so a coordinate left unwritten is noticed.
    GLfloat coordinates[4] = {-1, -1, -1, -1};
    const GLuint texture = hud.GLLoadTexture(surface.get(), coordinates);
    ASSERT_NE(texture, 0u);
    EXPECT_FLOAT_EQ(coordinates[0], 0.0f);
    EXPECT_FLOAT_EQ(coordinates[1], 0.0f);
    // The used share of the texture: 100 / 128 = 0.78125 across and 40 / 64 = 0.625 down.
    EXPECT_FLOAT_EQ(coordinates[2], 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(coordinates[3], 40.0f / 64.0f);

    int w = 0, h = 0;
    const std::vector<unsigned char> t = texels(texture, &w, &h);
    ASSERT_EQ(w, 128);
    ASSERT_EQ(h, 64);
    // The surface's first row is texture row 0; outside it, nothing (alpha 0).
    const unsigned char* corner = &t[(39 * 128 + 99) * 4];
    // The last pixel of the image, column 99 and row 39, must carry the values written for it
    // above.
    EXPECT_EQ(corner[0], 198);
    EXPECT_EQ(corner[1], 234);
    EXPECT_EQ(corner[2], 99);
    EXPECT_EQ(corner[3], 255);
    // Green in rows 0 and 10 shows that the image is not turned upside down: 10 * 6 = 60.
    EXPECT_EQ(t[(0 * 128 + 0) * 4 + 1], 0);
    EXPECT_EQ(t[(10 * 128 + 0) * 4 + 1], 60);
    // The first column right of the image and the first row below it must be transparent, or the
    // padding would show up around the text.
    EXPECT_EQ(t[(0 * 128 + 100) * 4 + 3], 0);
    EXPECT_EQ(t[(40 * 128 + 0) * 4 + 3], 0);
}

// In SDL 1.2 a blit from a surface with SDL_SRCALPHA blends and keeps the target's alpha, while
// one without the flag copies alpha along. The texture must get the pixels' own alpha in both
// cases, and the caller's surface must come back with its flag and its surface alpha as they were.
TEST_F(GlWindowFixture, PerPixelAlphaSurvivesTheCopyAndTheSurfaceKeepsItsFlags) {
    struct Case {
        const char* name;
        bool srcAlpha;
    };
    for (const Case& c : {Case{"blended surface (SDL_SRCALPHA)", true}, Case{"plain surface", false}}) {
        SCOPED_TRACE(c.name);
        SurfacePtr surface = rgbaSurface(3, 2, 0);
        ASSERT_TRUE(surface);
        ASSERT_EQ(SDL_SetAlpha(surface.get(), c.srcAlpha ? SDL_SRCALPHA : 0, 200), 0);
        SDL_LockSurface(surface.get());
        for (int i = 0; i < 6; ++i) {
            // Pixel i sits in row i / 3 and column i % 3, so the six pixels get the alphas 0, 50,
            // 100, 150, 200 and 250.
            Uint8* p = static_cast<Uint8*>(surface->pixels) + (i / 3) * surface->pitch + (i % 3) * 4;
            p[0] = 0;
            p[1] = 255;
            p[2] = 0;
            p[3] = static_cast<Uint8>(i * 50);
        }
        SDL_UnlockSurface(surface.get());
        // Masked to the two flags that setting alpha can touch, so that other bits play no part in
        // the comparison.
        const Uint32 flagsBefore = surface->flags & (SDL_SRCALPHA | SDL_RLEACCELOK);
        const Uint8 alphaBefore = surface->format->alpha;

        HudProbe hud;
        GLfloat coordinates[4];
        const GLuint texture = hud.GLLoadTexture(surface.get(), coordinates);
        ASSERT_NE(texture, 0u);
        EXPECT_EQ(surface->flags & (SDL_SRCALPHA | SDL_RLEACCELOK), flagsBefore);
        EXPECT_EQ(surface->format->alpha, alphaBefore);

        int w = 0, h = 0;
        const std::vector<unsigned char> t = texels(texture, &w, &h);
        // A width of 3 grows to 4, while a height of 2 is a power of two already and stays.
        ASSERT_EQ(w, 4);
        ASSERT_EQ(h, 2);
        for (int i = 0; i < 6; ++i) {
            // A texture row holds 4 texels where the surface row holds 3: pixel 4 is in row 1,
            // column 1, which is texel 5 and byte 20.
            const unsigned char* p = &t[static_cast<std::size_t>(((i / 3) * 4 + (i % 3)) * 4)];
            // Full green even where alpha is 0 shows that the colour was copied and not blended
            // with the target.
            EXPECT_EQ(p[1], 255) << "pixel " << i;
            EXPECT_EQ(p[3], i * 50) << "pixel " << i;
        }
    }
}

TEST_F(GlWindowFixture, TwoDModeSpansTheOverlaySpaceAndRestoresTheScene) {
    sceneState();
    const GlSnapshot before = snapshot();
    HudProbe hud;
    hud.start2DMode();
    // Overlay units are window pixels in a 1024 x 768 window, y upwards.
    const Polygons corners = glwindow::capturePolygons([] {
        glBegin(GL_TRIANGLES);
        glVertex3f(0, 0, 0);
        glVertex3f(1024, 0, 0);
        glVertex3f(1024, 768, 0);
        glEnd();
    });
    ASSERT_EQ(corners.size(), 1u);
    // The triangle runs along the edges of the overlay space. Its first vertex must land on the
    // window's lower left corner and its third on the upper right, which fixes both the scale and
    // the upward y axis.
    EXPECT_NEAR(corners[0][0].x, 0, 1e-3);
    EXPECT_NEAR(corners[0][0].y, 0, 1e-3);
    EXPECT_NEAR(corners[0][2].x, 1024, 1e-3);
    EXPECT_NEAR(corners[0][2].y, 768, 1e-3);
    // Whatever happens in between...
    glEnable(GL_BLEND);
    // Each flag is set opposite to what sceneState left, so end2DMode has real work to do.
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_ONE, GL_ONE);
    hud.end2DMode();
    // ... matrices and enable flags come back; the blend function does not.
    expectSameState(snapshot(), before);
    EXPECT_EQ(blendSource(), GL_ONE);
    EXPECT_EQ(blendDestination(), GL_ONE);
}

TEST_F(GlWindowFixture, OverlayPassRestoresTheSceneAndLeavesAdditiveBlending) {
    // A hundred seconds keep the message on show through both passes; an expired one would draw
    // nothing and fail the check for polygons.
    HudMessage::getInstance()->addMessage("GO!!", 100.0);
    struct Case {
        const char* name;
        Hud* overlay;
    };
    const Case cases[] = {{"counter", HudInGame::getInstance()}, {"message", HudMessage::getInstance()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sceneState();
        // A blend function unlike the expected one, so the values found after drawing must come
        // from the overlay itself.
        glBlendFunc(GL_ZERO, GL_ONE);
        const GlSnapshot before = snapshot();
        // This pass and the painted one below both run between the two snapshots, so neither may
        // leave a trace.
        ASSERT_FALSE(drawnBy(c.overlay).empty());
        c.overlay->draw();
        expectSameState(snapshot(), before);
        EXPECT_EQ(blendSource(), GL_SRC_ALPHA);
        EXPECT_EQ(blendDestination(), GL_ONE);
    }
}

// Fractions are cut towards zero, not rounded: 29.7 shows 29, -1.5 shows -1, and -0.4 shows 0
// without a minus sign. The expected size and pixels come from rendering the same text separately
// at the same 28 points.
TEST_F(GlWindowFixture, CounterShowsTheWholeSecondsFromItsFixedCorner) {
    const struct {
        float time;
        const char* text;
    } cases[] = {{29.7f, "29"}, {30.0f, "30"}, {0.4f, "0"}, {-0.4f, "0"}, {-0.5f, "0"},
                 {-1.2f, "-1"}, {-1.5f, "-1"}, {7.99f, "7"}, {-123456.0f, "-123456"},
                 // beyond int: saturated rather than undefined
                 {3e9f, "2147483647"}, {-3e9f, "-2147483648"}};
    HudInGame* counter = HudInGame::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        counter->update(c.time);
        const SurfacePtr text = overlay::renderText(c.text, 28);
        ASSERT_TRUE(text);
        // The left edge stays at 959 however wide the text; wide text is cut at 1024.
        expectBounds(drawnBy(counter), 959, 723, text->w, text->h);
        glClear(GL_COLOR_BUFFER_BIT);
        counter->draw();
        overlay::expectTextAt(GL_BACK, 959, 723, text.get(), kBlack);
    }
}

// Integer halves matter for odd widths: a text 101 pixels wide starts at 512 - 50 = 462. Using
// other rounding in the overlay would shift it by a pixel against the reference.
TEST_F(GlWindowFixture, MessageIsCentredOnTheScreen) {
    const char* texts[] = {"3", "GO!!", "Winner !", "Loser !"};
    HudMessage* message = HudMessage::getInstance();
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        message->addMessage(text, 100.0);
        const SurfacePtr reference = overlay::renderText(text, 56);
        ASSERT_TRUE(reference);
        // Halves truncated: left = 1024 / 2 - w / 2, lower edge = 768 / 2 + h / 2.
        const int left = 512 - reference->w / 2;
        const int bottom = 384 + reference->h / 2;
        expectBounds(drawnBy(message), static_cast<float>(left), static_cast<float>(bottom),
                     static_cast<float>(reference->w), static_cast<float>(reference->h));
        glClear(GL_COLOR_BUFFER_BIT);
        message->draw();
        overlay::expectTextAt(GL_BACK, left, bottom, reference.get(), kBlack);
    }
}

TEST_F(GlWindowFixture, MessageShowsForItsTimeOfWallClock) {
    HudMessage* message = HudMessage::getInstance();
    // From here the clock stands at the value set, so the limits can be tested to the millisecond.
    overlay::setTicks(50000);
    message->addMessage("2", 0.0);
    EXPECT_TRUE(drawnBy(message).empty()) << "a time of 0 shows nothing";

    message->addMessage("1", 1.0);
    // However many frames: shown until one second has passed, then gone.
    for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(drawnBy(message).empty());
    overlay::setTicks(50999);
    EXPECT_FALSE(drawnBy(message).empty());
    // Set at 50000 for one second, the message is still there at 50999 and gone at 51000: the end
    // itself no longer counts.
    overlay::setTicks(51000);
    EXPECT_TRUE(drawnBy(message).empty());

    // A new message replaces the old one at once and runs its own time.
    overlay::setTicks(60000);
    message->addMessage("3", 3.0);
    overlay::setTicks(60500);
    // The first message would have lasted until 63000. The new one, set at 60500 for one second,
    // must end at 61500 without the old one coming back.
    message->addMessage("GO!!", 1.0);
    const SurfacePtr go = overlay::renderText("GO!!", 56);
    ASSERT_TRUE(go);
    const overlay::Bounds shown = overlay::boundsOf(drawnBy(message));
    // The width tells which text is on show, as the reference is rendered from the new one.
    EXPECT_FLOAT_EQ(shown.right - shown.left, static_cast<float>(go->w));
    overlay::setTicks(61500);
    EXPECT_TRUE(drawnBy(message).empty());
    // Later tests in the same run would otherwise find the clock still standing at 61500.
    overlay::useRealClock();
}
