// What the window tests check in a picture of the window, on any desktop: which frame of the demo
// it shows, and whether it is that frame enlarged sharply into its 4:3 place.
#pragma once

#include <string>
#include <vector>

#include "expected_frames.h"
#include "window_grab.h"

// The frames of the run with the tests' fire.dat, computed once.
ExpectedFrames& expectedFrames();
// The frame a picture of the whole window shows, read at the centres of the 320 x 200 pixels in
// its 4:3 place; 0 when it matches none.
int frameShown(const Screenshot& shot);
// Whether the picture is exactly its 320 x 200 screen enlarged sharply (whole multiples, then a
// linear step) into its 4:3 place at the picture's own size, with black bars around it; why not.
bool isSharpPicture(const Screenshot& shot, std::string& why);

// The program's environment: the test's, with these settings. In the sanitizer build the leak
// checker is asked not to add its statistics to the standard error the tests read.
std::vector<std::string> programEnvironment(std::vector<std::string> settings);

// What the window writes to the terminal it was started from at the end: the credit line alone,
// without the empty lines around it on the page.
std::string exitScreenOutput();
