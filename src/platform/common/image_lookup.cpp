// The fire.dat lookup: the current folder first, so a picture of one's own wins, then the data
// folder found from the program's own location, so an installed or moved prefix works.
#include "platform/common/image_lookup.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "driver/demo.h"

namespace fs = std::filesystem;

#ifndef EMBERFLOW_DATA_FROM_BIN
#define EMBERFLOW_DATA_FROM_BIN "../share/emberflow"
#endif

namespace {

// What loadImage can open: a file (or a link to one) that this process may read.
bool readable(const fs::path& path) {
    std::error_code error;
    return !fs::is_directory(path, error) && fs::exists(path, error) && access(path.c_str(), R_OK) == 0;
}

}  // namespace

std::string installedDataFolder(const std::string& executablePath) {
    return (fs::path(executablePath).parent_path() / EMBERFLOW_DATA_FROM_BIN).lexically_normal().string();
}

ImageLookup findImage(const std::optional<std::string>& executablePath) {
    ImageLookup lookup;
    lookup.path = IMAGE_FILE_NAME;
    std::error_code error;
    fs::path here = fs::current_path(error);
    lookup.tried.push_back(error ? std::string("./") + IMAGE_FILE_NAME : (here / IMAGE_FILE_NAME).string());
    if (readable(IMAGE_FILE_NAME)) {
        lookup.found = true;
        return lookup;
    }
    if (!executablePath) return lookup;
    fs::path installed = fs::path(installedDataFolder(*executablePath)) / IMAGE_FILE_NAME;
    lookup.tried.push_back(installed.string());
    if (readable(installed)) {
        lookup.path = installed.string();
        lookup.found = true;
    }
    return lookup;
}
