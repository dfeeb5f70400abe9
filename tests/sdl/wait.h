// Waiting in the window tests for a condition, with the clock and sleep of support/process.h.
#pragma once

#include <string>

#include "support/process.h"

// Waits until the file exists; false on time-out.
bool waitForFile(const std::string& path, int timeoutMilliseconds);
