// Writing the animated GIF with giflib.
#include "platform/record/gif_movie.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/common/retrace_clock.h"
#include "platform/record/report.h"

namespace {

constexpr int FRAME_DELAY = 2;  // hundredths of a second: 50 frames a second
constexpr uint64_t GIF_FRAMES_PER_CYCLE = CYCLE_SECONDS * 100 / FRAME_DELAY;
constexpr int HOLD_DELAY = 200;  // the last picture of a run that ended with the exit screen

void fillColourMap(ColorMapObject* map, const uint32_t palette[256]) {
    for (int i = 0; i < 256; ++i)
        map->Colors[i] = {static_cast<GifByteType>(palette[i] >> 16), static_cast<GifByteType>(palette[i] >> 8),
                          static_cast<GifByteType>(palette[i])};
}

// GIF frame n shows the picture nearest its time: round(n x retraces a cycle / GIF frames a cycle).
uint64_t pictureForFrame(uint64_t n) {
    return (2 * n * RETRACES_PER_CYCLE + GIF_FRAMES_PER_CYCLE) / (2 * GIF_FRAMES_PER_CYCLE);
}

}  // namespace

bool GifMovie::open(const std::string& path, int scale) {
    path_ = path;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        reportProblem("cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    int error = 0;
    gif_ = EGifOpenFileHandle(fd, &error);
    colourMap_ = GifMakeMapObject(256, nullptr);
    if (!gif_ || !colourMap_) {
        reportProblem("cannot write %s: %s", path.c_str(), GifErrorString(error));
        if (!gif_) ::close(fd);
        return false;
    }
    canvas_ = Canvas(scale);
    size_t size = static_cast<size_t>(canvas_.width()) * canvas_.height();
    shown_.assign(size, 0);
    pending_.assign(size, 0);
    line_.assign(static_cast<size_t>(canvas_.width()), 0);
    return true;
}

bool GifMovie::add(const Picture& picture) {
    uint64_t index = pictures_++;
    if (pictureForFrame(frames_) != index) return true;
    return show(picture);
}

bool GifMovie::show(const Picture& picture) {
    if (hasPending_ && !writePending(FRAME_DELAY)) return false;
    canvas_.draw(picture, pending_.data());
    std::memcpy(pendingPalette_, picture.palette, sizeof pendingPalette_);
    hasPending_ = true;
    lastShown_ = pictures_ - 1;
    ++frames_;
    return true;
}

// The frame's delay is known only when the next picture arrives, so each frame waits for it.
bool GifMovie::writePending(int delay) {
    int width = canvas_.width(), height = canvas_.height();
    if (!started_) {
        std::memcpy(globalPalette_, pendingPalette_, sizeof globalPalette_);
        fillColourMap(colourMap_, globalPalette_);
        EGifSetGifVersion(gif_, true);
        static const GifByteType LOOP_FOREVER[3] = {1, 0, 0};
        if (EGifPutScreenDesc(gif_, width, height, 8, 0, colourMap_) == GIF_ERROR ||
            EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, 3, LOOP_FOREVER) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR)
            return failed();
    }
    bool samePalette = std::memcmp(pendingPalette_, shownPalette_, sizeof shownPalette_) == 0;
    // The rectangle of canvas pixels whose colour changes; the rest stays as the frame before left it.
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const uint8_t* now = pending_.data() + static_cast<size_t>(y) * width;
        const uint8_t* before = shown_.data() + static_cast<size_t>(y) * width;
        if (started_ && samePalette && std::memcmp(now, before, static_cast<size_t>(width)) == 0) continue;
        for (int x = 0; x < width; ++x) {
            if (started_ && shownPalette_[before[x]] == pendingPalette_[now[x]]) continue;
            if (x < left) left = x;
            if (x > right) right = x;
            if (y < top) top = y;
            bottom = y;
        }
    }
    // A frame that changes nothing still needs an image: one pixel, drawn as it already is.
    if (right < 0) left = right = top = bottom = 0;

    // Indices of the same colour all become the first of them (the fire's 256 entries hold 116
    // colours), which leaves the others free; the first free one marks the pixels that keep the
    // colour they have. Both only help the compression: every pixel shows the same colour.
    uint8_t first[256];
    int transparent = NO_TRANSPARENT_COLOR;
    for (int i = 0; i < 256; ++i) {
        first[i] = static_cast<uint8_t>(i);
        for (int j = 0; j < i; ++j)
            if (pendingPalette_[j] == pendingPalette_[i]) {
                first[i] = static_cast<uint8_t>(j);
                if (transparent == NO_TRANSPARENT_COLOR) transparent = i;
                break;
            }
    }
    if (!started_) transparent = NO_TRANSPARENT_COLOR;
    int rectWidth = right - left + 1;

    bool local = std::memcmp(pendingPalette_, globalPalette_, sizeof globalPalette_) != 0;
    if (local) fillColourMap(colourMap_, pendingPalette_);
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, delay, transparent};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR ||
        EGifPutImageDesc(gif_, left, top, rectWidth, bottom - top + 1, false, local ? colourMap_ : nullptr) ==
            GIF_ERROR)
        return failed();
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* now = pending_.data() + static_cast<size_t>(y) * width + left;
        const uint8_t* before = shown_.data() + static_cast<size_t>(y) * width + left;
        for (int x = 0; x < rectWidth; ++x)
            line_[static_cast<size_t>(x)] =
                transparent != NO_TRANSPARENT_COLOR && shownPalette_[before[x]] == pendingPalette_[now[x]]
                    ? static_cast<uint8_t>(transparent)
                    : first[now[x]];
        if (EGifPutLine(gif_, line_.data(), rectWidth) == GIF_ERROR) return failed();
    }
    started_ = true;
    shown_.swap(pending_);
    std::memcpy(shownPalette_, pendingPalette_, sizeof shownPalette_);
    hasPending_ = false;
    return true;
}

bool GifMovie::failed() {
    writeFailed_ = true;
    reportProblem("cannot write %s: %s", path_.c_str(), GifErrorString(gif_->Error));
    return false;
}

bool GifMovie::finish(const Picture* last, bool holdLast) {
    if (!gif_) return true;
    bool ok = !writeFailed_;
    if (ok && last && pictures_ > 0 && lastShown_ != pictures_ - 1) ok = show(*last);
    if (ok && hasPending_) ok = writePending(holdLast ? HOLD_DELAY : FRAME_DELAY);
    int error = 0;
    // After a failed write the close fails too; only the first problem is reported.
    if (EGifCloseFile(gif_, &error) == GIF_ERROR && ok) {
        reportProblem("cannot write %s: %s", path_.c_str(), GifErrorString(error));
        ok = false;
    }
    gif_ = nullptr;
    GifFreeMapObject(colourMap_);
    colourMap_ = nullptr;
    if (!started_) removeOutput(path_.c_str());
    return ok;
}
