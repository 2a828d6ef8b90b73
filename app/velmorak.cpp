// The process entry: SDL provides none on this platform, so hand over to
// SDL_main ourselves.
#include "app/main.h"

int main(int argc, char** argv) { return SDL_main(argc, argv); }
