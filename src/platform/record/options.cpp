// The recorder's options: each takes one value, numbers are checked against their range.
#include "platform/record/options.h"

#include <charconv>
#include <string_view>
#include <utility>

const char RECORD_USAGE[] =
    "usage: emberflow-record [--frames N] [--key FRAME:CODE]... [--image PATH] [--raw FILE] [--trace FILE]\n"
    "                        [--png DIR [--every K]] [--gif FILE] [--video FILE] [--scale N] [--from N]\n"
    "  --frames N         run at most N frames (default 700); fewer when a key ends the run\n"
    "  --key FRAME:CODE   type character CODE (0 to 255) before frame FRAME (from 1); repeatable\n"
    "  --image PATH       exactly this file instead of fire.dat: a PNG or PGM picture, or a cooling image\n"
    "  --raw FILE         write each frame's 64000 screen bytes to FILE, made anew for each run\n"
    "  --trace FILE       write a line per frame: number, sha256 of the screen, retrace waiting\n"
    "                     (FILE - is standard output, for --raw or --trace; the demo's own text then\n"
    "                     goes to standard error)\n"
    "  --png DIR          write each frame as DIR/frame-NNNNNN.png (320 x 200, indexed, pixel aspect 1.2)\n"
    "                     and the exit screen's fade as DIR/exit-01.png to exit-20.png (720 x 400)\n"
    "  --every K          with --png, keep only frames K, 2K, 3K, ...\n"
    "  --gif FILE         write an animated GIF, 50 frames a second, looping\n"
    "  --video FILE       write a video at the demo's 125875/1796 frames a second; FILE ends in .mp4,\n"
    "                     .mkv or .mov (H.264) or .webm (VP9); needs ffmpeg\n"
    "  --scale N          the GIF and video are 320N x 240N, the 4:3 of the monitor (1 to 8, default 2;\n"
    "                     at 1 the exit screen's 720 x 400 text loses columns)\n"
    "  --from N           the PNG frames, GIF and video begin at frame N (default 1)\n"
    "The run's end, the exit screen through its fade, is recorded too when a key ends the run; the\n"
    "GIF and the video then hold its last picture for 2 seconds.\n"
    "fire.dat is looked for in the current folder, then in ../share/emberflow beside the program's folder.\n";

namespace {

bool parseNumber(std::string_view text, long low, long high, long& out) {
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

ParseResult problem(std::string text) { return {ParseStatus::Problem, std::move(text)}; }

}  // namespace

ParseResult parseOptions(int argc, const char* const* argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        if (option == "--help" || option == "-h") return {ParseStatus::Help, {}};
        bool known = option == "--frames" || option == "--key" || option == "--image" || option == "--raw" ||
                     option == "--trace" || option == "--png" || option == "--every" || option == "--gif" ||
                     option == "--video" || option == "--scale" || option == "--from";
        if (!known) return problem("unknown option '" + std::string(option) + "'");
        if (i + 1 >= argc) return problem(std::string(option) + " needs a value");
        std::string_view value = argv[++i];
        if (option == "--frames") {
            if (!parseNumber(value, 0, 1000000000, options.frames))
                return problem("--frames takes a whole number from 0 to 1000000000, not '" + std::string(value) + "'");
        } else if (option == "--key") {
            size_t colon = value.find(':');
            long frame = 0, code = 0;
            if (colon == std::string_view::npos || !parseNumber(value.substr(0, colon), 1, 1000000000, frame) ||
                !parseNumber(value.substr(colon + 1), 0, 255, code))
                return problem("--key takes FRAME:CODE, a frame from 1 and a code from 0 to 255, not '" +
                               std::string(value) + "'");
            options.keys.push_back({frame, static_cast<uint8_t>(code)});
        } else if (option == "--every") {
            if (!parseNumber(value, 1, 1000000000, options.every))
                return problem("--every takes a whole number from 1 to 1000000000, not '" + std::string(value) + "'");
            options.everyGiven = true;
        } else if (option == "--scale") {
            if (!parseNumber(value, 1, 8, options.scale))
                return problem("--scale takes a whole number from 1 to 8, not '" + std::string(value) + "'");
            options.scaleGiven = true;
        } else if (option == "--from") {
            if (!parseNumber(value, 1, 1000000000, options.from))
                return problem("--from takes a frame number from 1 to 1000000000, not '" + std::string(value) + "'");
            options.fromGiven = true;
        } else if (value.empty()) {
            return problem(std::string(option) + " needs a non-empty path");
        } else if (option == "--image") {
            options.image = value;
            options.imageGiven = true;
        } else if (option == "--raw") {
            options.raw = value;
        } else if (option == "--trace") {
            options.trace = value;
        } else if (value == STANDARD_OUTPUT) {
            return problem(std::string(option) + " cannot go to standard output; only --trace and --raw can");
        } else if (option == "--png") {
            options.png = value;
        } else if (option == "--gif") {
            options.gif = value;
        } else {
            if (!videoContainerFor(value, options.videoContainer))
                return problem("--video takes a name ending in .mp4, .mkv, .mov (H.264) or .webm (VP9), not '" +
                               std::string(value) + "'");
            options.video = value;
        }
    }
    if (options.everyGiven && options.png.empty()) return problem("--every goes with --png");
    if (options.scaleGiven && options.gif.empty() && options.video.empty())
        return problem("--scale goes with --gif or --video");
    if (options.fromGiven && options.png.empty() && options.gif.empty() && options.video.empty())
        return problem("--from goes with --png, --gif or --video");
    if (options.raw == STANDARD_OUTPUT && options.trace == STANDARD_OUTPUT)
        return problem("--trace and --raw cannot both go to standard output");

    // An output that no frame would reach is a slip in the command line, not a wish for an empty file.
    struct Output {
        const char* option;
        bool wanted;
        long firstFrame;
    };
    long firstPng = (options.from + options.every - 1) / options.every * options.every;
    const Output outputs[] = {{"--raw", !options.raw.empty(), 1},
                              {"--trace", !options.trace.empty(), 1},
                              {"--png", !options.png.empty(), firstPng},
                              {"--gif", !options.gif.empty(), options.from},
                              {"--video", !options.video.empty(), options.from}};
    for (const Output& output : outputs)
        if (output.wanted && output.firstFrame > options.frames)
            return problem(std::string(output.option) + " would be empty: its first frame, " +
                           std::to_string(output.firstFrame) + ", is after --frames " + std::to_string(options.frames));
    return {};
}
