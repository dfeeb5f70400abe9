// The recorder's options: each takes one value, numbers are checked against their range.
#include "platform/record/options.h"

#include <charconv>
#include <string_view>

namespace {

bool parseNumber(std::string_view text, long low, long high, long& out) {
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

}  // namespace

std::string parseOptions(int argc, const char* const* argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        if (option == "--help" || option == "-h") return "help";
        bool known = option == "--frames" || option == "--key" || option == "--image" || option == "--raw" ||
                     option == "--trace" || option == "--png" || option == "--every" || option == "--gif" ||
                     option == "--video" || option == "--scale" || option == "--from";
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
        } else if (option == "--every") {
            if (!parseNumber(value, 1, 1000000000, options.every))
                return "--every takes a whole number from 1 to 1000000000, not '" + std::string(value) + "'";
            options.everyGiven = true;
        } else if (option == "--scale") {
            if (!parseNumber(value, 1, 8, options.scale))
                return "--scale takes a whole number from 1 to 8, not '" + std::string(value) + "'";
            options.scaleGiven = true;
        } else if (option == "--from") {
            if (!parseNumber(value, 1, 1000000000, options.from))
                return "--from takes a frame number from 1 to 1000000000, not '" + std::string(value) + "'";
            options.fromGiven = true;
        } else if (value.empty()) {
            return std::string(option) + " needs a non-empty path";
        } else if (option == "--image") {
            options.image = value;
            options.imageGiven = true;
        } else if (option == "--raw") {
            options.raw = value;
        } else if (option == "--trace") {
            options.trace = value;
        } else if (option == "--png") {
            options.png = value;
        } else if (option == "--gif") {
            options.gif = value;
        } else {
            options.video = value;
        }
    }
    if (options.everyGiven && options.png.empty()) return "--every goes with --png";
    if (options.scaleGiven && options.gif.empty() && options.video.empty()) return "--scale goes with --gif or --video";
    if (options.fromGiven && options.png.empty() && options.gif.empty() && options.video.empty())
        return "--from goes with --png, --gif or --video";
    return {};
}
