// Starting ffmpeg with a fixed argument list and feeding it frames.
#include "platform/record/video.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/common/program_files.h"
#include "platform/common/retrace_clock.h"
#include "platform/record/report.h"

// Runs ffmpeg as a child process and streams raw RGB frames into its standard input. Opening
// checks the output path, builds the arguments and spawns the encoder; adding a picture converts
// it to RGB and writes it to the pipe; finishing closes the pipe and collects the exit status. The
// pipe, the process id and the message log are shared state, and -1 or null marks them as gone. A
// failed write tears them down at once, so later calls do nothing and the problem is reported
// once.
extern char** environ;

namespace {

// The last picture of a run that ends with the exit screen stays on this long, 2 seconds.
constexpr long HOLD_FRAMES = (2 * RETRACES_PER_CYCLE + CYCLE_SECONDS / 2) / CYCLE_SECONDS;

// The last non-empty line ffmpeg wrote, for the one message we show when it fails.
std::string lastLine(std::FILE* log) {
    if (!log) return {};
    std::fflush(log);
    // ffmpeg writes through a duplicate of this descriptor and so moves the shared file position;
    // reading has to start again from the beginning.
    std::rewind(log);
    std::string line, last;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, log)) {
        // A line longer than 511 characters arrives in pieces, which are joined here until its
        // newline comes.
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
            if (!line.empty()) last = line;
            line.clear();
        }
    }
    // The log may end without a newline, so the unfinished line counts too.
    if (!line.empty()) last = line;
    return last;
}

}  // namespace

bool Video::open(const std::string& path, VideoContainer container, int scale) {
    path_ = path;
    std::optional<std::string> ffmpeg = findProgramOnPath("ffmpeg");
    if (!ffmpeg) {
        reportProblem("--video needs ffmpeg, which is not installed (Debian package ffmpeg)");
        return false;
    }
    // Creates the file, or empties an existing one, so a bad path is reported here with its errno
    // and not later by ffmpeg.
    int probe = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (probe < 0) {
        reportProblem("cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    ::close(probe);

    canvas_ = Canvas(scale);
    size_t pixels = static_cast<size_t>(canvas_.width()) * canvas_.height();
    indices_.assign(pixels, 0);
    // Three bytes a pixel. The buffer keeps the last frame after it is written, which lets finish
    // send it again.
    rgb_.assign(3 * pixels, 0);

    std::string size = std::to_string(canvas_.width()) + "x" + std::to_string(canvas_.height());
    // A fraction, 125875/1796, because a rounded decimal would drift from the demo's rate.
    std::string rate = std::to_string(RETRACES_PER_CYCLE) + "/" + std::to_string(CYCLE_SECONDS);
    // "file:" keeps ffmpeg from reading the name as an option or another protocol.
    std::string output = "file:" + path;
    // The array borrows the text of size, rate and output, so those strings must stay unchanged
    // until the spawn. -y is needed because the file already exists by now.
    std::vector<const char*> args = {
        "ffmpeg",     "-nostdin",    "-hide_banner",
        "-loglevel",  "error",       "-y",
        "-f",         "rawvideo",    "-pix_fmt",
        "rgb24",      "-video_size", size.c_str(),
        "-framerate", rate.c_str(),  "-i",
        "pipe:0",     "-vf",         "scale=out_color_matrix=bt709:out_range=tv:flags=neighbor,setsar=1"};
    if (container == VideoContainer::WebM)
        // Constant quality (a bit rate of 0 lets -crf alone decide); row threads keep it from being slow.
        args.insert(args.end(), {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-deadline", "good", "-cpu-used", "4",
                                 "-row-mt", "1"});
    else
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-profile:v", "high"});
    // The scale filter converts to BT.709 in TV range; these tags tell players so, and they must
    // agree with it.
    args.insert(args.end(), {"-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                             "bt709", "-color_range", "tv", "-an"});
    // Players can start an MP4 or QuickTime file before it has all arrived when its index comes first.
    if (container == VideoContainer::Mp4 || container == VideoContainer::QuickTime)
        args.insert(args.end(), {"-movflags", "+faststart"});
    const char* format = container == VideoContainer::Matroska    ? "matroska"
                         : container == VideoContainer::QuickTime ? "mov"
                         : container == VideoContainer::WebM      ? "webm"
                                                                  : "mp4";
    args.insert(args.end(), {"-f", format, output.c_str(), nullptr});

    int ends[2];
    // Close-on-exec keeps the write end out of ffmpeg. If the child held a copy, it would never
    // see the end of its input.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        reportProblem("cannot start ffmpeg: %s", std::strerror(errno));
        return false;
    }
    // A file, unlike a pipe, needs no reader while ffmpeg runs. Without one, messages are
    // discarded and failures are reported without a reason.
    log_ = std::tmpfile();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (log_)
        posix_spawn_file_actions_adddup2(&actions, fileno(log_), STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    int error =
        posix_spawn(&encoder_, ffmpeg->c_str(), &actions, nullptr, const_cast<char* const*>(args.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    if (error != 0) {
        ::close(ends[1]);
        // posix_spawn returns its error number and leaves the process id unspecified on failure;
        // -1 makes finish a no-op.
        encoder_ = -1;
        reportProblem("cannot start %s: %s", ffmpeg->c_str(), std::strerror(error));
        removeOutput(path.c_str());
        return false;
    }
    pipe_ = ends[1];
    // A write to an encoder that has stopped must fail with EPIPE, not end the recorder.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

bool Video::add(const Picture& picture) {
    // After a failure, further pictures are accepted and dropped.
    if (pipe_ < 0) return true;
    canvas_.draw(picture, indices_.data());
    uint8_t* out = rgb_.data();
    for (uint8_t index : indices_) {
        // The palette entry holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7:
        // 0xFF8000 becomes FF 80 00.
        uint32_t c = picture.palette[index];
        *out++ = static_cast<uint8_t>(c >> 16);
        *out++ = static_cast<uint8_t>(c >> 8);
        *out++ = static_cast<uint8_t>(c);
    }
    return writeFrame();
}

bool Video::writeFrame() {
    size_t done = 0;
    while (done < rgb_.size()) {
        // A pipe may take part of a frame, so writing resumes at the first unsent byte.
        ssize_t n = ::write(pipe_, rgb_.data() + done, rgb_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return stopped("stopped early");
        done += static_cast<size_t>(n);
    }
    ++frames_;
    return true;
}

bool Video::stopped(const char* what) {
    if (pipe_ >= 0) ::close(pipe_);
    pipe_ = -1;
    int status = 0;
    // The pipe is closed first so that ffmpeg can end; once it has, its log is complete for
    // lastLine.
    if (encoder_ > 0) waitpid(encoder_, &status, 0);
    encoder_ = -1;
    std::string reason = lastLine(log_);
    reportProblem("ffmpeg %s making %s%s%s", what, path_.c_str(), reason.empty() ? "" : ": ", reason.c_str());
    if (log_) std::fclose(log_);
    log_ = nullptr;
    return false;
}

bool Video::finish(bool holdLast) {
    // Also true after a failed write, which add has already answered with false.
    if (encoder_ < 0) return true;
    // Counting starts at 1 because the last picture has been written once: 140 hold frames mean
    // 139 repeats.
    for (long i = 1; holdLast && frames_ > 0 && i < HOLD_FRAMES; ++i)
        if (!writeFrame()) return false;
    ::close(pipe_);
    pipe_ = -1;
    int status = 0;
    while (waitpid(encoder_, &status, 0) < 0 && errno == EINTR) {}
    encoder_ = -1;
    bool ok = true;
    // Without frames there is no video to judge, so ffmpeg's status is ignored and the file made
    // by open is removed.
    if (frames_ == 0) {
        removeOutput(path_.c_str());
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string reason = lastLine(log_);
        reportProblem("ffmpeg failed making %s%s%s", path_.c_str(), reason.empty() ? "" : ": ", reason.c_str());
        ok = false;
    }
    if (log_) std::fclose(log_);
    log_ = nullptr;
    return ok;
}
