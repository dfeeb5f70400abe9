// The recorder's command line, read into Options without any input or output, and its usage text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "platform/common/command_line.h"
#include "platform/record/video_container.h"

// What --help prints.
extern const char RECORD_USAGE[];

// The path that stands for standard output (--raw and --trace only).
constexpr const char* STANDARD_OUTPUT = "-";

// A character to type before a frame.
struct Key {
    long frame;
    uint8_t code;
};

struct Options {
    long frames = 700;
    std::vector<Key> keys;
    std::string image = IMAGE_FILE_NAME;
    bool imageGiven = false;  // --image names the file exactly; else fire.dat is looked for
    std::string raw, trace, png, gif, video;
    VideoContainer videoContainer = VideoContainer::Mp4;  // from the video's name
    long every = 1, scale = 2, from = 1;
    bool everyGiven = false, scaleGiven = false, fromGiven = false;
};

// Reads argv[1] to argv[argc - 1] into options; prints nothing. Beside each option's own rules,
// an output that no frame would reach (its first frame after --frames) is a mistake.
CommandLineVerdict parseOptions(int argc, const char* const* argv, Options& options);
