// Everything a run of the recorder writes: raw frames, the trace, PNG frames, the GIF, the video.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/common/text_screen.h"
#include "platform/record/gif_movie.h"
#include "platform/record/options.h"
#include "platform/record/picture.h"
#include "platform/record/png_frames.h"
#include "platform/record/trace.h"
#include "platform/record/video.h"

class Recording {
public:
    // Opens every output the options ask for, before the first frame, so that a path that cannot
    // be written costs no run. False, with the problem reported, when one cannot be opened.
    bool open(const Options& options);
    // Frame `number` (from 1) has been drawn: records the screen.
    bool addFrame(long number);
    // The exit screen after fade step `step` (1 to 20): records the text page.
    bool addExitStep(int step);
    // Ends every output. endedByKey: the run ended through the exit screen, whose last picture the
    // GIF and the video hold. False, with the problem reported, when an output could not be completed.
    bool finish(bool endedByKey);

private:
    bool addPicture(const Picture& picture);
    bool picturesWanted() const { return pngWanted_ || gifWanted_ || videoWanted_; }

    const char* rawPath_ = nullptr;
    std::FILE* raw_ = nullptr;
    bool rawToStandardOutput_ = false;
    Trace trace_;
    PngFrames pngFrames_;
    GifMovie gifMovie_;
    Video video_;
    bool pngWanted_ = false, gifWanted_ = false, videoWanted_ = false;
    long firstPictureFrame_ = 1;

    uint32_t palette_[256] = {};
    uint8_t textPixels_[TEXT_SCREEN_WIDTH * TEXT_SCREEN_HEIGHT] = {};
    Picture lastPicture_{};
    bool havePicture_ = false;
};
