// The run's figures that EMBERFLOW_TERM_STATS asks for: counted while the pictures are drawn, one
// line added to the file it names at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/terminal/terminal_probe.h"

class RunStats {
public:
    // Counts from startNs (monotonic); the line goes to path at the end (nullptr: nowhere).
    void start(const char* path, int64_t startNs);
    bool wanted() const { return path_ != nullptr; }

    // A picture sent, of this many bytes (0 when it changed nothing).
    void countPicture(size_t bytes);
    // A half-block picture's mean colour error, and whether it kept to the byte budget.
    void countBlocks(double meanError, bool budget);
    // How long writes waited for the terminal, in nanoseconds.
    void countWaited(int64_t waitedNs) { waitedNs_ += waitedNs; }

    // The line, for a terminal of columns x rows cells of cellWidth x cellHeight pixels, at nowNs.
    std::string line(PictureProtocol protocol, int columns, int rows, int cellWidth, int cellHeight,
                     int64_t nowNs) const;
    // Adds the line to the file; nothing when none is wanted or it cannot be opened.
    void write(PictureProtocol protocol, int columns, int rows, int cellWidth, int cellHeight, int64_t nowNs) const;

private:
    const char* path_ = nullptr;
    int64_t startNs_ = 0;
    int64_t frames_ = 0, budgetFrames_ = 0, bytes_ = 0, waitedNs_ = 0;
    double error_ = 0;
};
