// Fuzz target for emberflow-record's command line: the input's NUL-separated pieces are the
// arguments after the program's name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/record/options.h"

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool inRange(long value, long low, long high) { return value >= low && value <= high; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input is no argument; n NUL bytes make n + 1 arguments, some of them empty.
    std::vector<std::string> arguments;
    if (size > 0) {
        const char* text = reinterpret_cast<const char*>(data);
        size_t start = 0;
        for (size_t i = 0; i <= size; ++i) {
            if (i == size || text[i] == '\0') {
                arguments.emplace_back(text + start, i - start);
                start = i + 1;
            }
        }
    }
    std::vector<const char*> argv{"emberflow-record"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    Options options;
    CommandLineVerdict parsed = parseOptions(static_cast<int>(argv.size() - 1), argv.data(), options);
    const std::string& problem = parsed.mistake;
    if (parsed.request == CommandLineRequest::Help || parsed.request == CommandLineRequest::Version) {
        bool asked = false;
        for (const std::string& argument : arguments)
            asked = asked || (parsed.request == CommandLineRequest::Help ? argument == "--help" || argument == "-h"
                                                                         : argument == "--version");
        FUZZ_CHECK(asked);
        return 0;
    }
    FUZZ_CHECK((parsed.request == CommandLineRequest::Mistake) == !problem.empty());
    if (parsed.request == CommandLineRequest::Mistake) {
        // The message follows "emberflow-record: " and names the option or the argument.
        FUZZ_CHECK(startsWith(problem, "--") || startsWith(problem, "unknown option '"));
        return 0;
    }

    // Sound options: every number within its range, every option that needs a partner has it.
    FUZZ_CHECK(arguments.size() % 2 == 0);
    FUZZ_CHECK(inRange(options.frames, 0, 1000000000));
    FUZZ_CHECK(options.keys.size() <= arguments.size() / 2);
    for (const Key& key : options.keys) FUZZ_CHECK(inRange(key.frame, 1, 1000000000));
    FUZZ_CHECK(inRange(options.every, 1, 1000000000));
    FUZZ_CHECK(inRange(options.scale, 1, 8));
    FUZZ_CHECK(inRange(options.from, 1, 1000000000));
    FUZZ_CHECK(!options.everyGiven || !options.png.empty());
    FUZZ_CHECK(!options.scaleGiven || !options.gif.empty() || !options.video.empty());
    FUZZ_CHECK(!options.fromGiven || !options.png.empty() || !options.gif.empty() || !options.video.empty());
    FUZZ_CHECK(!options.image.empty());
    VideoContainer container;
    FUZZ_CHECK(options.video.empty() ||
               (videoContainerFor(options.video, container) && container == options.videoContainer));
    FUZZ_CHECK(!(options.raw == STANDARD_OUTPUT && options.trace == STANDARD_OUTPUT));
    // Every output asked for gets a frame.
    bool anyOutput = !options.raw.empty() || !options.trace.empty() || !options.png.empty() || !options.gif.empty() ||
                     !options.video.empty();
    FUZZ_CHECK(!anyOutput || options.frames >= 1);
    FUZZ_CHECK(options.png.empty() || options.frames / options.every * options.every >= options.from);
    FUZZ_CHECK((options.gif.empty() && options.video.empty()) || options.from <= options.frames);
    return 0;
}
