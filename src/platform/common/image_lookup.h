// Where a front end finds fire.dat: the folder it is started in, then the data folder installed
// beside its own bin folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/common/program_files.h"

struct ImageLookup {
    std::string path;                // the file to load; IMAGE_FILE_NAME when no folder has it
    bool found = false;              // path names a file that can be read
    std::vector<std::string> tried;  // the full paths looked at, in order
};

// The installed data folder for a program at executablePath (bin/NAME beside share/emberflow).
std::string installedDataFolder(const std::string& executablePath);
// Looks for IMAGE_FILE_NAME in the current folder, then, for a program whose own file is known,
// in installedDataFolder(executablePath).
ImageLookup findImage(const std::optional<std::string>& executablePath);
// The lookup for this program; what the front ends pass to startUp.
inline ImageLookup findImage() { return findImage(ownExecutable()); }
