// emberflow-record: the demo without a display, for frame hashes, raw frames, PNG frames, GIFs,
// videos and tests.
// The plain SHA-256 calls hash on the stack; the EVP interface allocates for every digest,
// and the frame loop allocates nothing.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver/demo.h"
#include "platform/common/image_lookup.h"
#include "platform/common/rgb.h"
#include "platform/common/text_screen.h"
#include "platform/common/vector_choice.h"
#include "platform/record/gif_movie.h"
#include "platform/record/options.h"
#include "platform/record/picture.h"
#include "platform/record/png_frames.h"
#include "platform/record/report.h"
#include "platform/record/video.h"
#include "vga/host.h"

namespace {

constexpr const char* USAGE =
    "usage: emberflow-record [--frames N] [--key FRAME:CODE]... [--image PATH] [--raw FILE] [--trace FILE]\n"
    "                        [--png DIR [--every K]] [--gif FILE] [--video FILE] [--scale N] [--from N]\n"
    "  --frames N         run at most N frames (default 700); fewer when a key ends the run\n"
    "  --key FRAME:CODE   type character CODE (0 to 255) before frame FRAME (from 1); repeatable\n"
    "  --image PATH       the cooling image to load, exactly this file, instead of looking for fire.dat\n"
    "  --raw FILE         append each frame's 64000 screen bytes to FILE\n"
    "  --trace FILE       write a line per frame: number, sha256 of the screen, retrace waiting\n"
    "  --png DIR          write each frame as DIR/frame-NNNNNN.png (320 x 200, indexed, pixel aspect 1.2)\n"
    "                     and the exit screen's fade as DIR/exit-01.png to exit-20.png (720 x 400)\n"
    "  --every K          with --png, keep only frames K, 2K, 3K, ...\n"
    "  --gif FILE         write an animated GIF, 50 frames a second, looping\n"
    "  --video FILE       write an H.264 video (MP4; Matroska for .mkv, QuickTime for .mov) at the\n"
    "                     demo's 125875/1796 frames a second; needs ffmpeg\n"
    "  --scale N          the GIF and video are 320N x 240N, the 4:3 of the monitor (1 to 8, default 2;\n"
    "                     at 1 the exit screen's 720 x 400 text loses columns)\n"
    "  --from N           the PNG frames, GIF and video begin at frame N (default 1)\n"
    "The run's end, the exit screen through its fade, is recorded too when a key ends the run.\n"
    "fire.dat is looked for in the current folder, then in ../share/emberflow beside the program's folder.\n";

// Where the recording goes; all of it is set up before the first frame.
std::FILE* rawFile;
std::FILE* traceFile;
PngFrames pngFrames;
GifMovie gifMovie;
Video video;
bool pngWanted, gifWanted, videoWanted;
long firstPictureFrame = 1;
bool recordingFailed;

uint32_t palette[256];
uint8_t textPixels[TEXT_SCREEN_WIDTH * TEXT_SCREEN_HEIGHT];
Picture lastPicture;
bool havePicture;

bool inExitScreen;
int retracesInExit, fadeStepsLogged;

// The sha256 of data as 64 hex digits and a terminating zero.
void sha256Hex(const uint8_t* data, size_t size, char out[65]) {
    unsigned char bytes[SHA256_DIGEST_LENGTH];
    SHA256_CTX context;
    SHA256_Init(&context);
    SHA256_Update(&context, data, size);
    SHA256_Final(bytes, &context);
    static const char HEX[] = "0123456789abcdef";
    for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) {
        out[2 * i] = HEX[bytes[i] >> 4];
        out[2 * i + 1] = HEX[bytes[i] & 15];
    }
    out[64] = '\0';
}

std::FILE* openOutput(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wbe");
    if (!file) reportProblem("cannot write %s: %s", path.c_str(), std::strerror(errno));
    return file;
}

bool writeFailed(std::FILE* file) { return file && std::ferror(file); }

// A picture for the GIF and the video: each shows what the display showed at one retrace.
bool recordPicture(const Picture& picture) {
    lastPicture = picture;
    havePicture = true;
    if (gifWanted && !gifMovie.add(picture)) return false;
    if (videoWanted && !video.add(picture)) return false;
    return true;
}

bool recordFrame(long frame) {
    if (rawFile) std::fwrite(vgaMemory, 1, SCREEN_SIZE, rawFile);
    if (traceFile) {
        char hash[65];
        sha256Hex(vgaMemory, SCREEN_SIZE, hash);
        std::fprintf(traceFile, "%ld %s %d\n", frame, hash, vsyncEnabled);
    }
    if (writeFailed(rawFile) || writeFailed(traceFile)) return false;
    if ((!pngWanted && !gifWanted && !videoWanted) || frame < firstPictureFrame) return true;
    dacToRgb(vgaDac, palette);
    Picture picture{vgaMemory, SCREEN_WIDTH, SCREEN_HEIGHT, palette};
    if (pngWanted && !pngFrames.writeFrame(frame, picture)) return false;
    return recordPicture(picture);
}

// The exit screen after the entry-7 write of fade step `step`.
bool recordExitStep(int step) {
    if (traceFile) {
        char hash[65];
        sha256Hex(textPage, TEXT_PAGE_SIZE, hash);
        std::fprintf(traceFile, "fade %d %s %d %d %d\n", step, hash, vgaDac[EXIT_FADE_ENTRY][0], vgaDac[EXIT_FADE_ENTRY][1], vgaDac[EXIT_FADE_ENTRY][2]);
    }
    progressExitStep(step);
    if (!pngWanted && !gifWanted && !videoWanted) return true;
    drawTextScreen(textPage, textPixels);
    dacToRgb(vgaDac, palette);
    Picture picture{textPixels, TEXT_SCREEN_WIDTH, TEXT_SCREEN_HEIGHT, palette};
    if (pngWanted && !pngFrames.writeExitStep(step, picture)) return false;
    return recordPicture(picture);
}

// "A", "A and B", "A, B and C".
std::string joinPaths(const std::vector<std::string>& paths) {
    std::string text;
    for (size_t i = 0; i < paths.size(); ++i)
        text += (i == 0 ? "" : i + 1 == paths.size() ? " and " : ", ") + paths[i];
    return text;
}

}  // namespace

// Retrace waits return at once: the recorder never sleeps.
void hostWaitRetrace() {
    if (inExitScreen) ++retracesInExit;
}
void hostPollInput() {}
void hostScreenChanged() {}
// Each fade step of the exit screen is a retrace followed by the write of entry 7.
void hostPaletteChanged(int index) {
    if (!inExitScreen || index != EXIT_FADE_ENTRY || retracesInExit <= fadeStepsLogged) return;
    fadeStepsLogged = retracesInExit;
    if (!recordingFailed && !recordExitStep(fadeStepsLogged)) recordingFailed = true;
}
void hostWriteOutput(const char* data, size_t size) { std::fwrite(data, 1, size, stdout); }
void hostFlushOutput() { std::fflush(stdout); }

int main(int argc, char** argv) {
    chooseVectorPathOrExit("emberflow-record");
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

    // Every output is opened before the first frame, so a path that cannot be written costs no run.
    if (!options.raw.empty() && !(rawFile = openOutput(options.raw))) return 1;
    if (!options.trace.empty() && !(traceFile = openOutput(options.trace))) return 1;
    firstPictureFrame = options.from;
    pngWanted = !options.png.empty();
    if (pngWanted && !pngFrames.open(options.png, options.every)) return 1;
    gifWanted = !options.gif.empty();
    if (gifWanted && !gifMovie.open(options.gif, static_cast<int>(options.scale))) return 1;
    videoWanted = !options.video.empty();
    if (videoWanted && !video.open(options.video, static_cast<int>(options.scale))) {
        gifMovie.finish(nullptr, false);
        return 1;
    }

    ImageLookup lookup;
    if (!options.imageGiven) {
        lookup = findImage();
        options.image = lookup.path;
    }
    progressStart(options.frames);
    bool ended = false;
    if (!startUp(options.image.c_str())) {
        if (!options.imageGiven) reportProblem("looked for it as %s", joinPaths(lookup.tried).c_str());
    } else {
        for (long frame = 1; frame <= options.frames; ++frame) {
            for (const Key& key : options.keys)
                if (key.frame == frame) keyboardPush(key.code);
            if (!runFrame()) {
                ended = true;
                break;
            }
            if (!recordFrame(frame)) {
                recordingFailed = true;
                break;
            }
            progressFrame(frame);
        }
        if (ended) {
            inExitScreen = true;
            showExitScreen();
        }
    }
    progressEnd();

    int status = recordingFailed ? 1 : 0;
    if (gifWanted && !gifMovie.finish(havePicture ? &lastPicture : nullptr, ended && !recordingFailed)) status = 1;
    if (videoWanted && !video.finish()) status = 1;
    for (std::FILE* file : {rawFile, traceFile}) {
        if (!file) continue;
        if (std::ferror(file) || std::fclose(file) != 0) {
            reportProblem("writing %s failed", file == rawFile ? options.raw.c_str() : options.trace.c_str());
            status = 1;
        }
    }
    return status;
}
