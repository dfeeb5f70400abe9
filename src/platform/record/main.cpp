// emberflow-record: the demo without a display, for frame hashes, raw frames, PNG frames, GIFs,
// videos and tests.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "platform/common/command_line.h"
#include "platform/common/image_lookup.h"
#include "platform/common/vector_choice.h"
#include "platform/record/options.h"
#include "platform/record/picture_note.h"
#include "platform/record/recorder_host.h"
#include "platform/record/recording.h"
#include "platform/record/report.h"
#include "vga/host.h"

namespace {

Recording recording;

// "A", "A and B", "A, B and C".
std::string joinPaths(const std::vector<std::string>& paths) {
    std::string text;
    for (size_t i = 0; i < paths.size(); ++i) text += (i == 0 ? "" : i + 1 == paths.size() ? " and " : ", ") + paths[i];
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (std::optional<int> status =
            answerCommandLine("emberflow-record", RECORD_USAGE, parseOptions(argc, argv, options)))
        return *status;
    chooseVectorPathOrExit("emberflow-record");

    if (!recording.open(options)) return 1;
    // The demo's own text (the exit screen's line ends and credit) must not land inside a trace
    // or raw frames on standard output.
    bool outputOnStandardOutput = options.raw == STANDARD_OUTPUT || options.trace == STANDARD_OUTPUT;
    recorderHostStart(recording, outputOnStandardOutput ? stderr : stdout);
    ImageLookup lookup;
    if (options.imageGiven) {
        lookup.tried.push_back(options.image);
    } else {
        lookup = findImage();
        options.image = lookup.path;
    }
    notePictureGivenAsMap(options.image);

    progressStart(options.frames);
    bool ended = false, failed = false;
    if (!startUp(options.image.c_str())) {
        // The demo's own message names fire.dat whatever was asked for; this names the files.
        reportProblem("looked for it as %s", joinPaths(lookup.tried).c_str());
    } else {
        for (long frame = 1; frame <= options.frames; ++frame) {
            for (const Key& key : options.keys)
                if (key.frame == frame) keyboardPush(key.code);
            if (!runFrame()) {
                ended = true;
                break;
            }
            if (!recording.addFrame(frame)) {
                failed = true;
                break;
            }
            progressFrame(frame);
        }
        if (ended) {
            recorderHostEnterExitScreen();
            showExitScreen();
        }
    }
    progressEnd();
    failed = failed || recorderHostFailed();
    bool finished = recording.finish(ended && !failed);
    return failed || !finished ? 1 : 0;
}
