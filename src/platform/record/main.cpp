// emberflow-record: the demo without a display, for frame hashes, raw frames, PNG frames, GIFs,
// videos and tests.
#include <cstdio>
#include <optional>
#include <string>

#include "driver/demo.h"
#include "platform/common/command_line.h"
#include "platform/common/image_loading.h"
#include "platform/common/vector_choice.h"
#include "platform/record/options.h"
#include "platform/record/recorder_host.h"
#include "platform/record/recording.h"
#include "platform/record/report.h"
#include "vga/host.h"

namespace {

Recording recording;

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (std::optional<int> status =
            answerCommandLine("emberflow-record", RECORD_USAGE, parseOptions(argc, argv, options)))
        return *status;
    chooseVectorPathOrExit("emberflow-record");

    // The demo's own text (the exit screen's line ends and credit) must not land inside a trace
    // or raw frames on standard output.
    bool outputOnStandardOutput = options.raw == STANDARD_OUTPUT || options.trace == STANDARD_OUTPUT;
    recorderHostStart(recording, outputOnStandardOutput ? stderr : stdout);
    // The image before any output is opened: without one, nothing is written.
    const StartImage image = loadStartImage(options.imageGiven ? options.image : std::string());
    if (!image.image) {
        startUpWithImage(nullptr);
        // The demo's own message names fire.dat whatever was asked for; this names the file.
        reportProblem("%s; nothing is written", image.problem.c_str());
        return 1;
    }
    if (!recording.open(options)) return 1;

    progressStart(options.frames);
    bool ended = false, failed = false;
    startUpWithImage(image.bytes());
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
    progressEnd();
    failed = failed || recorderHostFailed();
    bool finished = recording.finish(ended && !failed);
    return failed || !finished ? 1 : 0;
}
