// The process entry of the browser build. Once the game has yielded to the
// browser (every buffer swap does), returning from main ends nothing: the
// return value is dropped when the suspended call stack finally unwinds. So
// the status is handed to exit(), which runs the exit handlers and tells the
// page the game has ended.
#include <cstdlib>

#include "app/main.h"

int main(int argc, char** argv) { std::exit(SDL_main(argc, argv)); }
