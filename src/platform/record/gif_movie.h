// An animated GIF of the run, at 50 frames a second, looping.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/record/picture.h"

// The demo shows a picture at each retrace, 125875/1796 a second; browsers slow down GIF frames
// shorter than 2 hundredths of a second, so the GIF shows at 50 frames a second the picture nearest
// in time: GIF frame n shows picture round(n x 125875 / 89800). Each frame holds the rectangle
// that changed since the one before, its unchanged pixels transparent; the first frame's palette
// is the global colour map, and a frame whose palette differs from it carries a local one.
class GifMovie {
public:
    // Creates the file; false, with the problem reported, when it cannot be written.
    bool open(const std::string& path, int scale);
    // The picture of the next retrace.
    bool add(const Picture& picture);
    // Ends the GIF with the run's last picture; holdLast keeps it for 2 seconds before the loop
    // starts again (the credit of the exit screen). A run without pictures leaves no file.
    bool finish(const Picture* last, bool holdLast);

private:
    bool show(const Picture& picture);
    bool writePending(int delay);
    bool failed();
    std::string path_;
    GifFileType* gif_ = nullptr;
    Canvas canvas_{1};
    std::vector<uint8_t> shown_, pending_;  // canvas indices: on screen, and waiting for its delay
    std::vector<uint8_t> line_;             // a row of the rectangle as written
    uint32_t globalPalette_[256] = {}, shownPalette_[256] = {}, pendingPalette_[256] = {};
    ColorMapObject* colourMap_ = nullptr;
    bool started_ = false, hasPending_ = false, writeFailed_ = false;
    uint64_t pictures_ = 0, frames_ = 0, lastShown_ = 0;
};
