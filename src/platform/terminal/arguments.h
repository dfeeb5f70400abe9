// emberflow-term's command line: its usage, and what the arguments ask for.
#pragma once

#include <optional>
#include <string>

#include "platform/terminal/terminal_probe.h"

struct Arguments {
    std::string image;  // empty: look for fire.dat
    bool protocolChosen = false;
    PictureProtocol protocol = PictureProtocol::Blocks;  // when chosen
    // Set when the program is to end at once with this status: 0 after --help or --version (answered on
    // standard output), 2 after a mistake (named in one line on standard error).
    std::optional<int> endStatus;
};

// Reads the command line and answers --help, --version and mistakes; nothing else is looked at.
Arguments readArguments(int argc, char** argv);
