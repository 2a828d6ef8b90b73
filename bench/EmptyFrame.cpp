// The cheapest frame a game can show: a window set up as the game's (1024 x
// 768, 24 bits, double buffered, depth buffer), cleared and swapped until a
// window-close request. scripts/perf.sh runs it under the frame clock to
// measure what the driver and the window cost before the game draws a thing.
#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "empty frame: SDL video did not start: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    if (!SDL_SetVideoMode(1024, 768, 24, SDL_OPENGL | SDL_HWPALETTE)) {
        std::fprintf(stderr, "empty frame: no 1024 x 768 OpenGL window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    glClearColor(0, 0, 0, 0);
    bool done = false;
    while (!done) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) done = true;
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapBuffers();
    }
    SDL_Quit();
    return 0;
}
