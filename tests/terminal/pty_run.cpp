// pty-run: runs a program in a pseudo-terminal and says how much it sent, to measure traffic.
//   pty-run [--size COLSxROWS] [--seconds S] [--skip S] [--key SECONDS:TEXT]... [--env NAME=VALUE]...
//           [--as plain|sixel|kitty|kitty-remote] [--out FILE] -- PROGRAM [ARGS]
// It types each key at its time, answers the program's queries as that kind of terminal does,
// lets the program run --seconds (then ends it with SIGTERM), and prints the bytes and
// synchronized frames (ESC [ ? 2026 h) sent after the first --skip seconds, and the processor
// time the program used in those seconds (from /proc/PID/stat) and in all. As kitty it reads the
// images the program puts in shared memory; as kitty-remote it answers as kitty across a network.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pty_session.h"

namespace {

int usage() {
    std::fputs(
        "usage: pty-run [--size COLSxROWS] [--seconds S] [--skip S] [--key SECONDS:TEXT]... "
        "[--env NAME=VALUE]... [--as plain|sixel|kitty|kitty-remote] [--out FILE] -- PROGRAM [ARGS]\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int columns = 160, rows = 50;
    double seconds = 10, skip = 0;
    std::vector<PtyKey> keys;
    std::vector<std::string> environment;
    const char* outPath = nullptr;
    const PtyTerminal* terminal = &PLAIN_TERMINAL;
    int i = 1;
    for (; i < argc; ++i) {
        std::string_view option = argv[i];
        if (option == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        if (option == "--size") {
            if (std::sscanf(value, "%dx%d", &columns, &rows) != 2 || columns < 1 || rows < 1 || columns > 1000 ||
                rows > 1000)
                return usage();
        } else if (option == "--seconds") {
            seconds = std::atof(value);
        } else if (option == "--skip") {
            skip = std::atof(value);
        } else if (option == "--key") {
            const char* colon = std::strchr(value, ':');
            if (!colon) return usage();
            keys.push_back({std::atof(value), std::string(colon + 1)});
        } else if (option == "--env") {
            environment.emplace_back(value);
        } else if (option == "--as") {
            const std::string_view kind = value;
            if (kind == "plain") {
                terminal = &PLAIN_TERMINAL;
            } else if (kind == "sixel") {
                terminal = &SIXEL_TERMINAL;
            } else if (kind == "kitty") {
                terminal = &KITTY_TERMINAL;
            } else if (kind == "kitty-remote") {
                terminal = &REMOTE_KITTY_TERMINAL;
            } else {
                return usage();
            }
        } else if (option == "--out") {
            outPath = value;
        } else {
            return usage();
        }
    }
    if (i >= argc || skip >= seconds) return usage();

    PtySession s = runInPty(std::vector<std::string>(argv + i, argv + argc), columns, rows, "", environment, keys,
                            seconds, skip, *terminal);
    if (outPath) {
        std::FILE* out = std::fopen(outPath, "wb");
        if (!out || std::fwrite(s.output.data(), 1, s.output.size(), out) != s.output.size() || std::fclose(out) != 0) {
            std::perror(outPath);
            return 1;
        }
    }
    const std::string_view counted = std::string_view(s.output).substr(s.countedStart, s.countedBytes);
    size_t frames = 0;
    for (size_t at = counted.find("\x1b[?2026h"); at != std::string_view::npos;
         at = counted.find("\x1b[?2026h", at + 1))
        ++frames;
    const double span = s.countedSeconds > 0 ? s.countedSeconds : 1;
    std::printf("%dx%d: %zu bytes in %.2f s: %.0f bytes/s, %zu frames, %.2f frames/s, %.0f bytes/frame\n", columns,
                rows, s.countedBytes, span, static_cast<double>(s.countedBytes) / span, frames,
                static_cast<double>(frames) / span, frames ? static_cast<double>(s.countedBytes) / frames : 0.0);
    if (s.countedCpuSeconds >= 0)
        std::printf("after the first %.2f s: processor time %.2f s in %.2f s: %.1f %% of a core\n", skip,
                    s.countedCpuSeconds, span, 100 * s.countedCpuSeconds / span);
    if (terminal->kittySharedMemory) std::printf("images read from shared memory: %zu\n", s.sharedImages);
    rusage used{};
    getrusage(RUSAGE_CHILDREN, &used);
    const double cpu = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                       static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) * 1e-6;
    std::printf("program's processor time %.2f s in %.2f s: %.0f %% of a core\n", cpu, s.seconds,
                100 * cpu / s.seconds);
    if (s.exited)
        std::printf("exit status %d\n", s.exitStatus);
    else
        std::printf("ended by signal %d\n", s.exitSignal);
    return 0;
}
