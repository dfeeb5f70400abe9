// Running emberflow-record on a temporary fire.dat to make the preview GIF.
#include "preview.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/program_files.h"

// Makes the preview by handing the image to a separate recorder program through a temporary file.
// previewCoolingImage finds the recorder, writes and closes the file, starts the program with this
// process's environment and waits for it. The file has to exist until the recorder ends, and it is
// removed on success and failure alike.
extern char** environ;

namespace {

constexpr const char* RECORDER = "emberflow-record";

// The recorder in this program's own folder (both are built and installed side by side), else on PATH.
std::optional<std::string> findRecorder() {
    // An unknown own folder, or one without a runnable recorder, falls through to the PATH search.
    if (std::optional<std::string> folder = ownFolder())
        if (isRunnableFile(*folder + "/" + RECORDER)) return *folder + "/" + RECORDER;
    return findProgramOnPath(RECORDER);
}

}  // namespace

int previewCoolingImage(const uint8_t image[FIELD_SIZE], const char* gifPath) {
    std::optional<std::string> found = findRecorder();
    if (!found) {
        std::fprintf(stderr,
                     "emberflow-image: --preview needs %s, which is neither beside emberflow-image nor on PATH\n",
                     RECORDER);
        return 1;
    }
    const std::string& recorder = *found;
    const char* folder = std::getenv("TMPDIR");
    std::string mapPath = std::string(folder && *folder ? folder : "/tmp") + "/emberflow-preview-XXXXXX";
    // mkstemp replaces the X's in mapPath itself, so from here on the string holds the real file
    // name.
    int fd = mkstemp(mapPath.data());
    if (fd < 0) {
        std::fprintf(stderr, "emberflow-image: cannot make a temporary file for the preview: %s\n",
                     std::strerror(errno));
        return 1;
    }
    size_t size = FIELD_SIZE;
    // A short write counts as a failure, as the image must be complete.
    bool written = write(fd, image, size) == static_cast<ssize_t>(size);
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        std::fprintf(stderr, "emberflow-image: cannot write %s: %s\n", mapPath.c_str(), std::strerror(error));
        unlink(mapPath.c_str());
        return 1;
    }

    // The last frame is included: 151 + 350 - 1 = 500, so frames 151 to 500 make 350.
    std::string frames = std::to_string(PREVIEW_FIRST + PREVIEW_FRAMES - 1), from = std::to_string(PREVIEW_FIRST);
    // The array holds pointers into mapPath, frames and from, which must stay alive and unchanged
    // until the spawn. The null pointer ends the list.
    std::vector<const char*> args = {RECORDER, "--image",    mapPath.c_str(), "--frames", frames.c_str(),
                                     "--from", from.c_str(), "--gif",         gifPath,    "--scale",
                                     "1",      nullptr};
    pid_t pid = -1;
    // posix_spawn returns its error number, so the message below uses spawnError and not errno.
    int spawnError =
        posix_spawn(&pid, recorder.c_str(), nullptr, nullptr, const_cast<char* const*>(args.data()), environ);
    int status = 0;
    if (spawnError == 0)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // Removed only after the wait, since the recorder opens the file by its path.
    unlink(mapPath.c_str());
    if (spawnError != 0) {
        std::fprintf(stderr, "emberflow-image: cannot start %s: %s\n", recorder.c_str(), std::strerror(spawnError));
        return 1;
    }
    // The recorder has said what went wrong, if anything did.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
