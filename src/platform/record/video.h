// A video of the run, encoded by ffmpeg from raw frames sent down a pipe.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/record/picture.h"
#include "platform/record/video_container.h"

// Every picture becomes one video frame at the demo's exact rate, 125875/1796 frames a second,
// enlarged to 4:3 on the canvas. MP4, Matroska and QuickTime hold H.264 (MP4 and QuickTime with
// the index at the front), WebM holds VP9; yuv420p and BT.709, which players and sites take.
class Video {
public:
    // Finds ffmpeg, creates the file to show it can be written and starts the encoder. False,
    // with the problem reported, when any of that fails.
    bool open(const std::string& path, VideoContainer container, int scale);
    bool add(const Picture& picture);
    // Ends the stream and waits for ffmpeg; holdLast keeps the last picture on for 2 seconds (the
    // credit of the exit screen). A run without pictures leaves no file.
    bool finish(bool holdLast);

private:
    bool stopped(const char* what);
    bool writeFrame();
    std::string path_;
    Canvas canvas_{1};
    std::vector<uint8_t> indices_, rgb_;
    int pipe_ = -1;
    pid_t encoder_ = -1;
    std::FILE* log_ = nullptr;  // ffmpeg's messages, shown only when it fails
    long frames_ = 0;
};
