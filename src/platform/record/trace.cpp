// Writing the trace's lines.
#include "platform/record/trace.h"

#include <cerrno>
#include <cstring>

#include "platform/record/report.h"
#include "platform/record/sha256.h"
#include "vga/host.h"

bool Trace::open(const std::string& path) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "wbe");
    if (!file_) reportProblem("cannot write %s: %s", path.c_str(), std::strerror(errno));
    return file_ != nullptr;
}

void Trace::addFrame(long number, const uint8_t* screen, int vsync) {
    char hash[SHA256_HEX_SIZE + 1];
    sha256Hex(screen, SCREEN_SIZE, hash);
    std::fprintf(file_, "%ld %s %d\n", number, hash, vsync);
}

void Trace::addFadeStep(int step, const uint8_t* textPage, const uint8_t entry[3]) {
    char hash[SHA256_HEX_SIZE + 1];
    sha256Hex(textPage, TEXT_PAGE_SIZE, hash);
    std::fprintf(file_, "fade %d %s %d %d %d\n", step, hash, entry[0], entry[1], entry[2]);
}

bool Trace::failed() const { return file_ && std::ferror(file_); }

bool Trace::finish() {
    if (!file_) return true;
    bool ok = !std::ferror(file_);
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    if (!ok) reportProblem("writing %s failed", path_.c_str());
    return ok;
}
