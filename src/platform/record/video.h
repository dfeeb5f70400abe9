// An H.264 video of the run, encoded by ffmpeg from raw frames sent down a pipe.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/record/picture.h"

// Every picture becomes one video frame at the demo's exact rate, 125875/1796 frames a second,
// enlarged to 4:3 on the canvas. The container follows the name: .mkv Matroska, .mov QuickTime,
// anything else MP4 with the index at the front; yuv420p and BT.709, which players and sites take.
class Video {
public:
    // Finds ffmpeg, creates the file to show it can be written and starts the encoder. False,
    // with the problem reported, when any of that fails.
    bool open(const std::string& path, int scale);
    bool add(const Picture& picture);
    // Ends the stream and waits for ffmpeg. A run without pictures leaves no file.
    bool finish();

private:
    bool stopped(const char* what);
    std::string path_;
    Canvas canvas_{1};
    std::vector<uint8_t> indices_, rgb_;
    int pipe_ = -1;
    pid_t encoder_ = -1;
    std::FILE* log_ = nullptr;  // ffmpeg's messages, shown only when it fails
    long frames_ = 0;
};
