// A folder of its own for each window test, where the program runs and saves its pictures.
#pragma once

#include <string>

// A fresh directory under /tmp, removed with what it holds when the object goes.
struct TemporaryDirectory {
    TemporaryDirectory();
    ~TemporaryDirectory();
    std::string path;
};
