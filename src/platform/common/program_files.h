// Where programs are: one named on PATH, and this program's own file and folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// What PATH means when it is unset, as for the shell.
constexpr const char* DEFAULT_SEARCH_PATH = "/usr/local/bin:/usr/bin:/bin";

// The first FOLDER/name, for the folders of searchPath in order (an empty one is the current
// folder), that is a regular file (or a link to one) this process may run; nullopt when none is.
std::optional<std::string> findProgramIn(std::string_view searchPath, std::string_view name);
// findProgramIn with PATH, or DEFAULT_SEARCH_PATH when PATH is unset.
std::optional<std::string> findProgramOnPath(std::string_view name);
// Whether path is a regular file (or a link to one) that this process may run.
bool isRunnableFile(const std::string& path);

// This program's own file, symbolic links resolved (/proc/self/exe); nullopt where the system
// does not say.
std::optional<std::string> ownExecutable();
// The folder that holds ownExecutable(), without a trailing slash.
std::optional<std::string> ownFolder();
