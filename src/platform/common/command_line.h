// What the window's and the terminal's command lines share: --help and --version, the answer to
// a bad argument, and an option that takes a path.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// --help or -h: the usage on standard output; --version: the program's name and version. The
// status to end with (0) for those, -1 for any other argument.
inline int answerHelpOrVersion(std::string_view arg, const char* program, const char* usage) {
    if (arg == "--help" || arg == "-h") {
        std::fputs(usage, stdout);
        return 0;
    }
    if (arg == "--version") {
        std::printf("%s %s\n", program, EMBERFLOW_VERSION);
        return 0;
    }
    return -1;
}

// The problem and the usage on standard error; the status to end with (2).
inline int usageProblem(const char* program, const std::string& problem, const char* usage) {
    std::fprintf(stderr, "%s: %s\n%s", program, problem.c_str(), usage);
    return 2;
}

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
