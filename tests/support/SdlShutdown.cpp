// Linked into every test program that opens an SDL window: closes SDL, and
// with it the OpenGL context, once the tests are done but while the process
// is still whole.
//
// Left to an exit handler, the context is torn down after the static objects
// that the GL driver built lazily during the tests have been destroyed; the
// driver may then compile one last shader on them and hang or crash, long
// after every test has passed.

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

class SdlShutdown : public ::testing::Environment {
public:
    void TearDown() override {
        if (SDL_WasInit(SDL_INIT_EVERYTHING) != 0) SDL_Quit();
    }
};

::testing::Environment* const g_sdlShutdown = ::testing::AddGlobalTestEnvironment(new SdlShutdown);

}  // namespace
