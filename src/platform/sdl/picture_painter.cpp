// Painting the changed part of the picture, and the whole output when it is new.
#include "platform/sdl/picture_painter.h"

#include <algorithm>

#include "platform/common/layout.h"

// Repaints only the output pixels that depend on changed screen pixels. A forced repaint or a new
// output size first drops the remembered screen and blackens the whole output, bars included. Then
// changes_ gives the source rectangle that differs, scaler_ turns it into the part of the enlarged
// picture it reaches, and only that part is scaled. The returned rectangle is in output
// coordinates.
PixelRect PicturePainter::paint(const uint8_t* indices, int width, int height, const uint32_t rgb[256], uint32_t* out,
                                int outputWidth, int outputHeight, int pitch, bool whole) {
    if (whole || outputWidth != outputWidth_ || outputHeight != outputHeight_) {
        changes_.forget();
        outputWidth_ = outputWidth;
        outputHeight_ = outputHeight;
        whole = true;
    }
    PictureRect place = pictureRect(outputWidth, outputHeight);
    PixelRect source = changes_.update(indices, width, height, rgb);
    if (place.width <= 0 || place.height <= 0) return {};
    if (whole) {
        for (int y = 0; y < outputHeight; ++y) {
            uint32_t* row = out + static_cast<size_t>(y) * static_cast<size_t>(pitch);
            std::fill(row, row + outputWidth, 0xFF000000u);
        }
    }
    scaler_.configure(width, height, place.width, place.height);
    PixelRect part = scaler_.affectedBy(source);
    // The scaler counts from the picture's own corner, so place is added here and again to the
    // returned rectangle.
    uint32_t* picture = out + static_cast<size_t>(place.y) * static_cast<size_t>(pitch) + static_cast<size_t>(place.x);
    scaler_.scalePart(indices, rgb, picture, pitch, part);
    if (whole) return {0, 0, outputWidth, outputHeight};
    if (part.empty()) return {};
    return {place.x + part.x, place.y + part.y, part.width, part.height};
}
