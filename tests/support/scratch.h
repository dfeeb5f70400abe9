// An empty folder for one test, under the build tree (EMBERFLOW_SCRATCH, set by the test's target).
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path scratch(const std::string& name) {
    std::filesystem::path folder = std::filesystem::path(EMBERFLOW_SCRATCH) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
