// The recorder's options: each takes one value, numbers are checked against their range.
#include "platform/record/options.h"

#include <optional>
#include <string_view>

// Turns the recorder's arguments into an Options, or into a verdict that tells the caller to stop.
// readCommandLine first splits the arguments by the OPTIONS table; parseOptions then walks the
// resulting list, converting and storing one value at a time, with takeNumber handling the plain
// numbers. Rules that join several options come after that walk, so the order on the command line
// does not matter to them. The usage text repeats limits and file endings that the parser enforces
// separately, so a change to one needs the same change in the other.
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
    "  --version          print the name and version, and end\n"
    "  --help             print this, and end\n"
    "The run's end, the exit screen through its fade, is recorded too when a key ends the run; the\n"
    "GIF and the video then hold its last picture for 2 seconds.\n"
    "fire.dat is looked for in the current folder, then in ../share/emberflow beside the program's folder.\n";

namespace {

// Links a row of OPTIONS to its case in parseOptions. A new option needs an enumerator, a row and
// a case; without the case its value would be accepted and then ignored.
enum class Option { Frames, Key, Image, Raw, Trace, Png, Every, Gif, Video, Scale, From };

// clang-format off
constexpr OptionSpec<Option> OPTIONS[] = {
    {"--frames", Option::Frames, OptionValue::Text},
    {"--key",    Option::Key,    OptionValue::Text},
    {"--image",  Option::Image,  OptionValue::Path},
    {"--raw",    Option::Raw,    OptionValue::Path},
    {"--trace",  Option::Trace,  OptionValue::Path},
    {"--png",    Option::Png,    OptionValue::Path},
    {"--every",  Option::Every,  OptionValue::Text},
    {"--gif",    Option::Gif,    OptionValue::Path},
    {"--video",  Option::Video,  OptionValue::Path},
    {"--scale",  Option::Scale,  OptionValue::Text},
    {"--from",   Option::From,   OptionValue::Text},
};
// clang-format on

// Reads value into out when it is a whole number from low to high; else a mistake that says
// what the option takes ("--every takes a whole number from 1 to 1000000000, not '0'").
bool takeNumber(std::string_view value, long low, long high, const char* what, long& out, CommandLineVerdict& verdict) {
    // On failure out keeps the value it had and only verdict changes, so the caller must return
    // verdict at once.
    if (std::optional<long> number = wholeNumber(value, low, high)) {
        out = *number;
        return true;
    }
    // The text in what has to read on into ", not '...'", so it carries no closing punctuation.
    verdict = commandLineMistake(std::string(what) + ", not '" + std::string(value) + "'");
    return false;
}

}  // namespace

// Returns at the first mistake found. By then options may be partly filled, even with the refused
// value, so it is fit for use only when the verdict says to run.
CommandLineVerdict parseOptions(int argc, const char* const* argv, Options& options) {
    CommandLine<Option> line = readCommandLine(OPTIONS, argc, argv);
    // Help, version or a mistake found while splitting the arguments ends here, before options is
    // touched.
    if (line.verdict.request != CommandLineRequest::Run) return line.verdict;
    CommandLineVerdict verdict;
    for (const GivenOption<Option>& given : line.options) {
        std::string_view value = given.value;
        // Raised by the three outputs that need a real file or folder and tested once after the
        // switch, so they share one message built from the option's own name.
        bool toStandardOutputRefused = false;
        switch (given.id) {
        case Option::Frames:
            // Zero frames is accepted here, but the last check below then refuses any output,
            // since the earliest first frame is 1.
            if (!takeNumber(value, 0, 1000000000, "--frames takes a whole number from 0 to 1000000000", options.frames,
                            verdict))
                return verdict;
            break;
        case Option::Key: {
            size_t colon = value.find(':');
            // Both stay empty when there is no colon, so the single test below catches a missing
            // colon, a bad frame and a bad code alike. "12:27" gives frame 12 and code 27; "12"
            // gives neither.
            std::optional<long> frame, code;
            if (colon != std::string_view::npos) {
                frame = wholeNumber(value.substr(0, colon), 1, 1000000000);
                code = wholeNumber(value.substr(colon + 1), 0, 255);
            }
            if (!frame || !code)
                return commandLineMistake("--key takes FRAME:CODE, a frame from 1 and a code from 0 to 255, not '" +
                                          std::string(value) + "'");
            // Keys are appended, where the other options overwrite what they held. The range check
            // above makes the narrowing to a byte lossless.
            options.keys.push_back({*frame, static_cast<uint8_t>(*code)});
            break;
        }
        case Option::Every:
            if (!takeNumber(value, 1, 1000000000, "--every takes a whole number from 1 to 1000000000", options.every,
                            verdict))
                return verdict;
            // The flag is needed because the number alone cannot show whether the option was typed
            // or holds its default; the checks after the loop depend on that.
            options.everyGiven = true;
            break;
        case Option::Scale:
            if (!takeNumber(value, 1, 8, "--scale takes a whole number from 1 to 8", options.scale, verdict))
                return verdict;
            options.scaleGiven = true;
            break;
        case Option::From:
            if (!takeNumber(value, 1, 1000000000, "--from takes a frame number from 1 to 1000000000", options.from,
                            verdict))
                return verdict;
            options.fromGiven = true;
            break;
        case Option::Image:
            options.image = value;
            options.imageGiven = true;
            break;
        case Option::Raw: options.raw = value; break;
        case Option::Trace: options.trace = value; break;
        case Option::Png:
            toStandardOutputRefused = value == STANDARD_OUTPUT;
            options.png = value;
            break;
        case Option::Gif:
            toStandardOutputRefused = value == STANDARD_OUTPUT;
            options.gif = value;
            break;
        case Option::Video:
            toStandardOutputRefused = value == STANDARD_OUTPUT;
            // The test for "-" comes first so that it gets the standard output message, not the
            // one about file endings. A recognised ending also sets options.videoContainer.
            if (!toStandardOutputRefused && !videoContainerFor(value, options.videoContainer))
                return commandLineMistake(
                    "--video takes a name ending in .mp4, .mkv, .mov (H.264) or .webm (VP9), not '" +
                    std::string(value) + "'");
            options.video = value;
            break;
        }
        if (toStandardOutputRefused)
            return commandLineMistake(std::string(given.name) +
                                      " cannot go to standard output; only --trace and --raw can");
    }
    if (options.everyGiven && options.png.empty()) return commandLineMistake("--every goes with --png");
    if (options.scaleGiven && options.gif.empty() && options.video.empty())
        return commandLineMistake("--scale goes with --gif or --video");
    // --raw and --trace do not count here, because they start at frame 1 whatever --from says.
    if (options.fromGiven && options.png.empty() && options.gif.empty() && options.video.empty())
        return commandLineMistake("--from goes with --png, --gif or --video");
    // Both would write to the same stream, mixing trace lines into the raw screen bytes.
    if (options.raw == STANDARD_OUTPUT && options.trace == STANDARD_OUTPUT)
        return commandLineMistake("--trace and --raw cannot both go to standard output");

    // An output that no frame would reach is a slip in the command line, not a wish for an empty file.
    struct Output {
        const char* option;
        bool wanted;
        // The earliest frame this output would record, counted from 1 like --frames, so the two
        // compare directly.
        long firstFrame;
    };
    // Rounds from up to the next multiple of every: from 10 with every 4 gives 13 / 4 * 4 = 12,
    // while from 12 stays 12. The lower limit of 1 on --every keeps the divisor from being zero,
    // and the upper limits keep the sum below 2000000000, within a 32-bit long.
    long firstPng = (options.from + options.every - 1) / options.every * options.every;
    const Output outputs[] = {{"--raw", !options.raw.empty(), 1},
                              {"--trace", !options.trace.empty(), 1},
                              {"--png", !options.png.empty(), firstPng},
                              {"--gif", !options.gif.empty(), options.from},
                              {"--video", !options.video.empty(), options.from}};
    // Outputs are tried in table order and the first empty one is reported. With 700 frames,
    // --every 1000 and --from 1, the first PNG would be frame 1000, so --png is refused.
    for (const Output& output : outputs)
        if (output.wanted && output.firstFrame > options.frames)
            return commandLineMistake(std::string(output.option) + " would be empty: its first frame, " +
                                      std::to_string(output.firstFrame) + ", is after --frames " +
                                      std::to_string(options.frames));
    return {};
}
