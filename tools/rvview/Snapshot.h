#ifndef VELMORAK_RVVIEW_SNAPSHOT_H
#define VELMORAK_RVVIEW_SNAPSHOT_H

#include <string>

// Reads the current OpenGL back buffer (width x height) and writes it as an
// RGB PNG, top row first. False, with a reason in error, when it cannot.
bool writeSnapshot(const std::string& path, int width, int height, std::string& error);

#endif
