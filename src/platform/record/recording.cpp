// Sending each frame and fade step of a run to the outputs asked for.
#include "platform/record/recording.h"

#include <cerrno>
#include <cstring>

#include "driver/demo.h"
#include "platform/common/rgb.h"
#include "platform/record/report.h"
#include "vga/host.h"

// Outputs open in turn: raw, trace, PNG, GIF, video. After that, frames and fade steps are wrapped
// as pictures over shared buffers and handed on, until finish ends the outputs. Raw and trace take
// each frame, while the picture outputs start at firstPictureFrame_.
bool Recording::open(const Options& options) {
    if (!options.raw.empty()) {
        rawToStandardOutput_ = options.raw == STANDARD_OUTPUT;
        // This may point into the options' own string, so options must stay alive and unchanged
        // until finish has used the name.
        rawPath_ = rawToStandardOutput_ ? "standard output" : options.raw.c_str();
        raw_ = rawToStandardOutput_ ? stdout : std::fopen(rawPath_, "wbe");
        if (!raw_) {
            reportProblem("cannot write %s: %s", rawPath_, std::strerror(errno));
            return false;
        }
    }
    if (!options.trace.empty() && !trace_.open(options.trace)) return false;
    firstPictureFrame_ = options.from;
    pngWanted_ = !options.png.empty();
    if (pngWanted_ && !pngFrames_.open(options.png, options.every)) return false;
    gifWanted_ = !options.gif.empty();
    if (gifWanted_ && !gifMovie_.open(options.gif, static_cast<int>(options.scale))) return false;
    videoWanted_ = !options.video.empty();
    if (videoWanted_ && !video_.open(options.video, options.videoContainer, static_cast<int>(options.scale))) {
        gifMovie_.finish(nullptr, false);
        return false;
    }
    return true;
}

// A picture for the GIF and the video: each shows what the display showed at one retrace.
bool Recording::addPicture(const Picture& picture) {
    // Only pointers and sizes are copied: the pixels and palette stay in buffers that the next
    // frame or step overwrites.
    lastPicture_ = picture;
    havePicture_ = true;
    if (gifWanted_ && !gifMovie_.add(picture)) return false;
    if (videoWanted_ && !video_.add(picture)) return false;
    return true;
}

bool Recording::addFrame(long number) {
    if (raw_) std::fwrite(vgaMemory, 1, SCREEN_SIZE, raw_);
    if (trace_.isOpen()) trace_.addFrame(number, vgaMemory, vsyncEnabled);
    // Output is buffered, so a write error may show here some frames late, or only in finish.
    if ((raw_ && std::ferror(raw_)) || trace_.failed()) return false;
    if (!picturesWanted() || number < firstPictureFrame_) return true;
    dacToRgb(vgaDac, palette_);
    Picture picture{vgaMemory, SCREEN_WIDTH, SCREEN_HEIGHT, palette_};
    if (pngWanted_ && !pngFrames_.writeFrame(number, picture)) return false;
    return addPicture(picture);
}

bool Recording::addExitStep(int step) {
    // Fade steps go to the trace and the pictures but not to raw, and firstPictureFrame_ does not
    // hold them back.
    if (trace_.isOpen()) trace_.addFadeStep(step, textPage, vgaDac[EXIT_FADE_ENTRY]);
    if (!picturesWanted()) return true;
    drawTextScreen(textPage, textPixels_);
    dacToRgb(vgaDac, palette_);
    Picture picture{textPixels_, TEXT_SCREEN_WIDTH, TEXT_SCREEN_HEIGHT, palette_};
    if (pngWanted_ && !pngFrames_.writeExitStep(step, picture)) return false;
    return addPicture(picture);
}

bool Recording::finish(bool endedByKey) {
    bool ok = true;
    // One output's failure does not keep the others from being ended. The pointer is null when no
    // picture was added, as when the run stops before firstPictureFrame_.
    if (gifWanted_ && !gifMovie_.finish(havePicture_ ? &lastPicture_ : nullptr, endedByKey)) ok = false;
    if (videoWanted_ && !video_.finish(endedByKey)) ok = false;
    if (raw_) {
        // The error flag is read first, since fclose ends the stream; standard output is only
        // flushed and stays open.
        bool failed = std::ferror(raw_) != 0;
        if ((rawToStandardOutput_ ? std::fflush(raw_) : std::fclose(raw_)) != 0) failed = true;
        raw_ = nullptr;
        if (failed) {
            reportProblem("writing %s failed", rawPath_);
            ok = false;
        }
    }
    if (!trace_.finish()) ok = false;
    return ok;
}
