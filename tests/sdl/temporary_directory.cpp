// Making and removing the window tests' folders.
#include "temporary_directory.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

// Makes a uniquely named folder with mkdtemp and removes it with its contents at destruction; path
// stays empty if mkdtemp fails.
TemporaryDirectory::TemporaryDirectory() {
    char pattern[] = "/tmp/emberflow-window-XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    if (!path.empty() && !std::getenv("EMBERFLOW_KEEP_TEST_FILES")) std::filesystem::remove_all(path, ignored);
}
