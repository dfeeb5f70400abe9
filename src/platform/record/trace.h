// The recorder's trace: a line for each frame with the SHA-256 of its screen, then a line for
// each fade step of the exit screen.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The lines, in the order of the run:
//   N SHA256 VSYNC        frame N (from 1): the 64000 screen bytes, and whether retrace waiting is on
//   fade K SHA256 R G B   fade step K (1 to 20): the 4000-byte text page, and DAC entry 7
class Trace {
public:
    // Creates the file, or empties it; false, with the problem reported, when it cannot be written.
    bool open(const std::string& path);
    bool isOpen() const { return file_ != nullptr; }
    void addFrame(long number, const uint8_t* screen, int vsync);
    void addFadeStep(int step, const uint8_t* textPage, const uint8_t entry[3]);
    // True once a line could not be written.
    bool failed() const;
    // Writes what is left and closes the file; false, with the problem reported, when writing failed.
    bool finish();

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};
