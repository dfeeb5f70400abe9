// Frames as numbered, indexed PNG files in a folder.
#include "platform/record/png_frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/common/png_writer.h"
#include "platform/record/report.h"

// Each kept picture becomes one file, named in a buffer that open sizes and both kinds of picture
// share, so open must succeed before anything is written. Frames and exit steps differ only in
// name and pixel aspect; write then creates, encodes and closes the file, and removes it on
// failure.
bool PngFrames::open(const std::string& folder, long every) {
    folder_ = folder;
    every_ = every;
    // The 32 bytes beyond the folder hold the longest name: 7 for "/frame-", 20 for a 64-bit
    // number with its sign, 4 for ".png" and 1 for the final zero.
    path_.assign(folder.size() + 32, '\0');
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) {
        if (errno != ENOENT || mkdir(folder.c_str(), 0777) != 0) {
            reportProblem("cannot make the folder %s: %s", folder.c_str(), std::strerror(errno));
            return false;
        }
    } else if (!S_ISDIR(status.st_mode)) {
        reportProblem("cannot write PNG frames into %s: it is not a folder", folder.c_str());
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        reportProblem("cannot write PNG frames into %s: %s", folder.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool PngFrames::writeFrame(long number, const Picture& picture) {
    // A skipped frame counts as success; every_ must not be zero.
    if (number % every_ != 0) return true;
    std::snprintf(path_.data(), path_.size(), "%s/frame-%06ld.png", folder_.c_str(), number);
    return write(picture, 6, 5);
}

bool PngFrames::writeExitStep(int step, const Picture& picture) {
    std::snprintf(path_.data(), path_.size(), "%s/exit-%02d.png", folder_.c_str(), step);
    return write(picture, 27, 20);
}

bool PngFrames::write(const Picture& picture, unsigned aspectX, unsigned aspectY) {
    const char* path = path_.data();
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        reportProblem("cannot write %s: %s", path, std::strerror(errno));
        return false;
    }
    const char* problem = nullptr;
    bool encoded = writeIndexedPng(
        fd, {picture.pixels, picture.width, picture.height, picture.palette, aspectX, aspectY}, &problem);
    // The close runs in either case, but its error counts only after a good encoding, so the first
    // problem is the one reported.
    if (::close(fd) != 0 && encoded) {
        problem = std::strerror(errno);
        encoded = false;
    }
    if (!encoded) {
        reportProblem("cannot write %s: %s", path, problem);
        removeOutput(path);
    }
    return encoded;
}
