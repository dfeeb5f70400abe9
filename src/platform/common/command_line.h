// What the window's and the terminal's command lines share: an option that takes a path.
#pragma once

#include <string>

// Reads the value after argv[i] (an option such as --image) into path and moves i past it; false
// with problem set ("--image needs a value", "... needs a non-empty path") when it is missing or empty.
inline bool takePathValue(int argc, char** argv, int& i, std::string& path, std::string& problem) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
        problem = option + " needs a value";
        return false;
    }
    if (!*argv[++i]) {
        problem = option + " needs a non-empty path";
        return false;
    }
    path = argv[i];
    return true;
}
