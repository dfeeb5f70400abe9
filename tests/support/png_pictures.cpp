// Writing to memory twice: once for the size, once for the bytes.
#include "support/png_pictures.h"

// Encodes pixels as a PNG held in a string through libpng's simplified API; a failed write gives
// an empty string.
std::string encodePng(int width, int height, png_uint_32 format, const std::vector<uint8_t>& pixels,
                      const std::vector<uint8_t>& colourMap) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    // Three bytes make one entry, so 768 bytes are 256 colours.
    image.colormap_entries = static_cast<png_uint_32>(colourMap.size() / 3);
    const void* map = colourMap.empty() ? nullptr : colourMap.data();
    png_alloc_size_t size = 0;
    // With no buffer, this call only stores the needed size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map)) return {};
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, map)) return {};
    // The second write reports the bytes it used.
    bytes.resize(size);
    return bytes;
}
