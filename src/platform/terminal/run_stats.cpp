// The run's figures and the line that reports them.
#include "platform/terminal/run_stats.h"

#include <cstdio>

// Adds up a run's figures and appends them to a file as one line of text. start() comes first,
// since it zeroes the totals and sets the time that seconds count from; the count methods then add
// to them, and write() formats them through line().
void RunStats::start(const char* path, int64_t startNs) {
    *this = RunStats{};
    // Only the pointer is kept, so the string must outlive the last write().
    path_ = path;
    startNs_ = startNs;
}

void RunStats::countPicture(size_t bytes) {
    ++frames_;
    bytes_ += static_cast<int64_t>(bytes);
}

void RunStats::countBlocks(double meanError, bool budget) {
    // line() divides this sum by the frames countPicture() counted, so a half-block picture needs
    // both calls.
    error_ += meanError;
    budgetFrames_ += budget;
}

std::string RunStats::line(PictureProtocol protocol, int columns, int rows, int cellWidth, int cellHeight,
                           int64_t nowNs) const {
    const double seconds = static_cast<double>(nowNs - startNs_) / 1e9;
    // Indexed by the protocol's numeric value, so the order must match the enumerators of
    // PictureProtocol.
    const char* names[] = {"blocks", "kitty", "sixel"};
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s %dx%d cells of %dx%d pixels: frames %lld bytes %lld seconds %.2f bytes/s %.0f frames/s %.2f "
                  "mean-error %.3f budget-frames %lld waited-ms %.0f\n",
                  names[static_cast<int>(protocol)], columns, rows, cellWidth, cellHeight,
                  static_cast<long long>(frames_), static_cast<long long>(bytes_), seconds,
                  static_cast<double>(bytes_) / seconds, static_cast<double>(frames_) / seconds,
                  frames_ ? error_ / static_cast<double>(frames_) : 0.0, static_cast<long long>(budgetFrames_),
                  static_cast<double>(waitedNs_) / 1e6);
    return text;
}

void RunStats::write(PictureProtocol protocol, int columns, int rows, int cellWidth, int cellHeight,
                     int64_t nowNs) const {
    if (!path_) return;
    // Append mode keeps the lines of earlier runs.
    std::FILE* f = std::fopen(path_, "a");
    if (!f) return;
    std::fputs(line(protocol, columns, rows, cellWidth, cellHeight, nowNs).c_str(), f);
    std::fclose(f);
}
