/*
 * Copies the drawn frame out of OpenGL into memory and hands it to the PNG writer.
 */
#include "tools/rvview/Snapshot.h"

#include <SDL_opengl.h>

#include <vector>

#include "tools/png/PngFile.h"

bool writeSnapshot(const std::string& path, int width, int height, std::string& error) {
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    // Rows are exactly width * 3 bytes; the default pack alignment of 4 would pad a 50-pixel row
    // from 150 to 152 bytes and overrun rgb.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    pngfile::Pixels pixels;
    pixels.width = static_cast<unsigned>(width);
    pixels.height = static_cast<unsigned>(height);
    pixels.data = rgb.data();
    pixels.bottomUp = true;  // OpenGL's first row is the bottom one
    return pngfile::write(path, pixels, error);
}
