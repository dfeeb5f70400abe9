// Looking programs up on PATH and finding this program's own file, for every program that needs to.
#include "platform/common/program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// stat follows symbolic links, so a link to a program passes and a dangling one fails. The
// regular-file test is needed because access also grants X_OK on a directory that may be searched.
bool isRunnableFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> findProgramIn(std::string_view searchPath, std::string_view name) {
    if (name.empty()) return std::nullopt;
    // The bound is <= so that an empty folder after a trailing colon still gets its turn: for
    // "/bin:" start reaches 5, the size, and the candidate is ./name.
    for (size_t start = 0; start <= searchPath.size();) {
        size_t end = searchPath.find(':', start);
        if (end == std::string_view::npos) end = searchPath.size();
        std::string_view folder = searchPath.substr(start, end - start);
        std::string candidate = (folder.empty() ? std::string(".") : std::string(folder)) + "/" + std::string(name);
        if (isRunnableFile(candidate)) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> findProgramOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    // A PATH that is set but empty is not null, so it searches the current folder, not the
    // default.
    return findProgramIn(path ? path : DEFAULT_SEARCH_PATH, name);
}

std::optional<std::string> ownExecutable() {
    std::error_code error;
    // With the error_code overload a failed read is reported in error instead of thrown.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error || self.empty()) return std::nullopt;
    return self.string();
}

std::optional<std::string> ownFolder() {
    std::optional<std::string> self = ownExecutable();
    if (!self) return std::nullopt;
    return fs::path(*self).parent_path().string();
}
