// Area-averaging resampling of the picture onto the cooling field.
#include "image/cooling_image.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double CELL_ASPECT = 1.2;  // the height of a field cell on the monitor, in cell widths

struct Weight {
    int pixel;
    double weight;  // how much of the pixel lies under the cell, in pixels
};

// For each of count cells of size cellSize (in picture pixels) starting at offset, the picture
// pixels (0 to pixels - 1) it covers and by how much.
std::vector<std::vector<Weight>> coverage(int count, double offset, double cellSize, int pixels) {
    std::vector<std::vector<Weight>> cells(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c) {
        double from = offset + c * cellSize, to = from + cellSize;
        int first = std::max(0, static_cast<int>(std::floor(from)));
        int last = std::min(pixels - 1, static_cast<int>(std::ceil(to)) - 1);
        for (int p = first; p <= last; ++p) {
            double w = std::min(to, p + 1.0) - std::max(from, static_cast<double>(p));
            if (w > 0) cells[static_cast<size_t>(c)].push_back({p, w});
        }
    }
    return cells;
}

}  // namespace

void makeCoolingImage(const GreyPicture& picture, const CoolingOptions& options, uint8_t out[FIELD_SIZE]) {
    // Sizes in monitor units of one cell width.
    const double boxWidth = FIELD_WIDTH, boxHeight = FIELD_HEIGHT * CELL_ASPECT;
    double sx = boxWidth / picture.width, sy = boxHeight / picture.height;
    double scale = options.fill ? std::max(sx, sy) : std::min(sx, sy);  // units per picture pixel
    double left = (boxWidth - picture.width * scale) / 2, top = (boxHeight - picture.height * scale) / 2;

    // A cell is 1 / scale pixels wide and 1.2 / scale tall; cell 0 starts at -left / scale.
    auto columns = coverage(FIELD_WIDTH, -left / scale, 1 / scale, picture.width);
    auto rows = coverage(FIELD_HEIGHT, -top / scale, CELL_ASPECT / scale, picture.height);
    const double cellArea = (1 / scale) * (CELL_ASPECT / scale);

    std::vector<double> darkness(static_cast<size_t>(picture.width));
    std::vector<double> sums(static_cast<size_t>(FIELD_WIDTH) * picture.height, 0.0);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* line = picture.grey.data() + static_cast<size_t>(y) * picture.width;
        for (int x = 0; x < picture.width; ++x)
            darkness[static_cast<size_t>(x)] = options.invert ? line[x] : 255 - line[x];
        for (int c = 0; c < FIELD_WIDTH; ++c) {
            double sum = 0;
            for (const Weight& w : columns[static_cast<size_t>(c)])
                sum += w.weight * darkness[static_cast<size_t>(w.pixel)];
            sums[static_cast<size_t>(y) * FIELD_WIDTH + c] = sum;
        }
    }
    for (int r = 0; r < FIELD_HEIGHT; ++r)
        for (int c = 0; c < FIELD_WIDTH; ++c) {
            double sum = 0;
            for (const Weight& w : rows[static_cast<size_t>(r)])
                sum += w.weight * sums[static_cast<size_t>(w.pixel) * FIELD_WIDTH + c];
            // The area outside the picture counts as margin, darkness 0. The tiny bias keeps
            // exact halves from falling either way with the rounding of the sums.
            double level = sum / cellArea / 255 * options.maxCooling;
            out[r * FIELD_WIDTH + c] = static_cast<uint8_t>(std::clamp(std::floor(level + 0.5 + 1e-9), 0.0, 255.0));
        }
}
