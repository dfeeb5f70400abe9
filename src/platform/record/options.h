// The recorder's command line, read into Options without any input or output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/demo.h"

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
    long every = 1, scale = 2, from = 1;
    bool everyGiven = false, scaleGiven = false, fromGiven = false;
};

// Reads argv[1] to argv[argc - 1] into options. Returns an empty string when the options are
// sound, "help" for --help or -h, else one line that says what is wrong with them.
std::string parseOptions(int argc, const char* const* argv, Options& options);
