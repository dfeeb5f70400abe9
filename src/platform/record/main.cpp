// emberflow-record: the demo without a display, for frame hashes, raw frames and tests.
#include <openssl/evp.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver/demo.h"
#include "vga/host.h"
#include "vga/vga.h"

namespace {

constexpr const char* USAGE =
    "usage: emberflow-record [--frames N] [--key FRAME:CODE]... [--image PATH] [--raw FILE] [--trace FILE]\n"
    "  --frames N         run at most N frames (default 700); fewer when a key ends the run\n"
    "  --key FRAME:CODE   type character CODE (0 to 255) before frame FRAME (from 1); repeatable\n"
    "  --image PATH       the cooling image to load instead of fire.dat\n"
    "  --raw FILE         append each frame's 64000 screen bytes to FILE\n"
    "  --trace FILE       write a line per frame: number, sha256 of the screen, retrace waiting\n";

struct Key {
    long frame;
    uint8_t code;
};

struct Options {
    long frames = 700;
    std::vector<Key> keys;
    std::string image = IMAGE_FILE_NAME;
    std::string raw, trace;
};

bool parseNumber(std::string_view text, long low, long high, long& out) {
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

// Returns an empty string when the options are sound, else what is wrong with them.
std::string parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        if (option == "--help" || option == "-h") return "help";
        bool known = option == "--frames" || option == "--key" || option == "--image" || option == "--raw" ||
                     option == "--trace";
        if (!known) return "unknown option '" + std::string(option) + "'";
        if (i + 1 >= argc) return std::string(option) + " needs a value";
        std::string_view value = argv[++i];
        if (option == "--frames") {
            if (!parseNumber(value, 0, 1000000000, options.frames))
                return "--frames takes a whole number from 0 to 1000000000, not '" + std::string(value) + "'";
        } else if (option == "--key") {
            size_t colon = value.find(':');
            long frame = 0, code = 0;
            if (colon == std::string_view::npos || !parseNumber(value.substr(0, colon), 1, 1000000000, frame) ||
                !parseNumber(value.substr(colon + 1), 0, 255, code))
                return "--key takes FRAME:CODE, a frame from 1 and a code from 0 to 255, not '" + std::string(value) + "'";
            options.keys.push_back({frame, static_cast<uint8_t>(code)});
        } else if (value.empty()) {
            return std::string(option) + " needs a non-empty path";
        } else if (option == "--image") {
            options.image = value;
        } else if (option == "--raw") {
            options.raw = value;
        } else {
            options.trace = value;
        }
    }
    return {};
}

std::FILE* traceFile;
bool inExitScreen;
int retracesInExit, fadeStepsLogged;

std::string sha256Hex(const uint8_t* data, size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr);
    static const char HEX[] = "0123456789abcdef";
    std::string out(2 * length, '0');
    for (unsigned int i = 0; i < length; ++i) {
        out[2 * i] = HEX[digest[i] >> 4];
        out[2 * i + 1] = HEX[digest[i] & 15];
    }
    return out;
}

std::FILE* openOutput(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::fprintf(stderr, "emberflow-record: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return file;
}

bool writeFailed(std::FILE* file) { return file && std::ferror(file); }

}  // namespace

// Retrace waits return at once: the recorder never sleeps.
void hostWaitRetrace() {
    if (inExitScreen) ++retracesInExit;
}
void hostPollInput() {}
void hostScreenChanged() {}
void hostPaletteChanged(int index) {
    if (!inExitScreen || index != 7 || !traceFile || retracesInExit <= fadeStepsLogged) return;
    fadeStepsLogged = retracesInExit;
    std::fprintf(traceFile, "fade %d %s %d %d %d\n", fadeStepsLogged, sha256Hex(textPage, TEXT_PAGE_SIZE).c_str(),
                 vgaDac[7][0], vgaDac[7][1], vgaDac[7][2]);
}
void hostWriteOutput(const char* data, size_t size) { std::fwrite(data, 1, size, stdout); }
void hostFlushOutput() { std::fflush(stdout); }

int main(int argc, char** argv) {
    Options options;
    std::string problem = parseOptions(argc, argv, options);
    if (problem == "help") {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "emberflow-record: %s\n%s", problem.c_str(), USAGE);
        return 2;
    }

    std::FILE* rawFile = nullptr;
    if (!options.raw.empty() && !(rawFile = openOutput(options.raw))) return 1;
    if (!options.trace.empty() && !(traceFile = openOutput(options.trace))) return 1;

    int status = 0;
    if (startUp(options.image.c_str())) {
        bool ended = false;
        for (long frame = 1; frame <= options.frames; ++frame) {
            for (const Key& key : options.keys)
                if (key.frame == frame) keyboardPush(key.code);
            if (!runFrame()) {
                ended = true;
                break;
            }
            if (rawFile) std::fwrite(screen, 1, SCREEN_SIZE, rawFile);
            if (traceFile)
                std::fprintf(traceFile, "%ld %s %d\n", frame, sha256Hex(screen, SCREEN_SIZE).c_str(), vsyncEnabled);
            if (writeFailed(rawFile) || writeFailed(traceFile)) break;
        }
        if (ended) {
            inExitScreen = true;
            showExitScreen();
        }
    }
    for (std::FILE* file : {rawFile, traceFile}) {
        if (!file) continue;
        if (std::ferror(file) || std::fclose(file) != 0) {
            std::fprintf(stderr, "emberflow-record: writing %s failed\n",
                         file == rawFile ? options.raw.c_str() : options.trace.c_str());
            status = 1;
        }
    }
    return status;
}
