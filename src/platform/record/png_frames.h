// Frames as numbered, indexed PNG files in a folder.
#pragma once

#include <string>
#include <vector>

#include "platform/record/picture.h"

class PngFrames {
public:
    // Makes the folder if it is missing (its parent must exist) and checks that it can be written.
    // False, with the problem reported, when it cannot. Every Kth frame is kept.
    bool open(const std::string& folder, long every);
    // frame-NNNNNN.png for frames K, 2K, ...: 320 x 200 with a pixel aspect of 1.2 (pHYs 6:5).
    bool writeFrame(long number, const Picture& picture);
    // exit-NN.png for each of the exit screen's fade steps: 720 x 400, pixel aspect 1.35 (pHYs 27:20).
    bool writeExitStep(int step, const Picture& picture);

private:
    bool write(const Picture& picture, unsigned aspectX, unsigned aspectY);
    std::string folder_;
    std::vector<char> path_;  // sized once, holds the name of the file being written
    long every_ = 1;
};
