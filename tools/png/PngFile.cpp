/*
 * Checks a description of pixels, translates it into libpng's png_image and row stride, and has
 * libpng write the PNG. Both entry points go through describe() first, so libpng is called only
 * with a size, format and stride that passed the same checks. write() puts the path before its
 * messages; encode() gives the bare reason.
 */
#include "tools/png/PngFile.h"

#include <png.h>

#include <limits>

namespace pngfile {
namespace {

// The simplified API's description of the pixels, and the row stride it
// takes (negative for rows bottom first); false when the pixels cannot be
// described.
bool describe(const Pixels& pixels, png_image& image, png_int_32& stride, std::string& error) {
    image = png_image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = pixels.width;
    image.height = pixels.height;
    const unsigned channels = pixels.palette ? 1 : pixels.channels;
    if (pixels.palette) {
        image.format = PNG_FORMAT_RGB_COLORMAP;
        // Three bytes make an entry, so 768 bytes are the full 256. With a palette,
        // pixels.channels is not looked at.
        image.colormap_entries = static_cast<png_uint_32>(pixels.palette->size() / 3);
        if (image.colormap_entries == 0 || image.colormap_entries > 256) {
            error = std::to_string(image.colormap_entries) + " palette entries; a PNG holds 1 to 256";
            return false;
        }
    } else if (pixels.channels == 3 || pixels.channels == 4) {
        image.format = pixels.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    } else {
        error = std::to_string(pixels.channels) + " channels; only 3 (RGB) and 4 (RGBA) are written";
        return false;
    }
    if (pixels.width == 0 || pixels.height == 0 || pixels.data == nullptr) {
        error = "an image of " + std::to_string(pixels.width) + " x " + std::to_string(pixels.height) + " pixels";
        return false;
    }
    // Computed in 64 bits, because width times channels can exceed 32 bits before it is compared
    // with the stride's limit.
    const std::uint64_t rowBytes = std::uint64_t{pixels.width} * channels;
    if (rowBytes > static_cast<std::uint64_t>(std::numeric_limits<png_int_32>::max())) {
        error = "rows of " + std::to_string(rowBytes) + " bytes are too long";
        return false;
    }
    // At one byte per channel the stride equals the row's bytes: 100 RGB pixels give 300, or -300
    // for bottom-up rows. With a negative stride libpng still expects data to point at the
    // buffer's start.
    stride = static_cast<png_int_32>(rowBytes) * (pixels.bottomUp ? -1 : 1);
    return true;
}

const void* colormap(const Pixels& pixels) {
    return pixels.palette ? pixels.palette->data() : nullptr;
}

}  // namespace

bool write(const std::string& path, const Pixels& pixels, std::string& error) {
    png_image image;
    png_int_32 stride = 0;
    if (!describe(pixels, image, stride, error)) {
        error = path + ": " + error;
        return false;
    }
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data, stride, colormap(pixels))) {
        error = path + ": cannot be written: " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool encode(const Pixels& pixels, std::vector<std::uint8_t>& out, std::string& error) {
    png_image image;
    png_int_32 stride = 0;
    if (!describe(pixels, image, stride, error)) return false;
    png_alloc_size_t size = 0;
    // A libpng macro that takes the addresses of image and size itself. It runs the whole
    // compression just to count the bytes, so encode() compresses twice.
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data, stride, colormap(pixels))) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data, stride, colormap(pixels))) {
        error = image.message;
        png_image_free(&image);
        out.clear();
        return false;
    }
    // The second call sets size to the bytes it really wrote.
    out.resize(size);
    return true;
}

}  // namespace pngfile
