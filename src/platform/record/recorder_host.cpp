// The six host calls for the headless recorder.
#include "platform/record/recorder_host.h"

#include "platform/record/exit_fade.h"
#include "platform/record/report.h"
#include "vga/host.h"

namespace {

// The host calls take no context, so the run's state lives here. Before the exit screen, retraces
// and palette writes do nothing; once it begins they drive exitFade, and each step it reports goes
// to the recording.
Recording* recording;
std::FILE* programText = stdout;
bool inExitScreen, failed;
ExitFade exitFade;

}  // namespace

void recorderHostStart(Recording& target, std::FILE* text) {
    recording = &target;
    programText = text;
}

void recorderHostEnterExitScreen() { inExitScreen = true; }

bool recorderHostFailed() { return failed; }

// Retrace waits return at once: the recorder never sleeps.
void hostWaitRetrace() {
    if (inExitScreen) exitFade.retrace();
}
void hostPollInput() {}
void hostScreenChanged() {}
void hostPaletteChanged(int index) {
    if (!inExitScreen) return;
    int step = exitFade.paletteWritten(index);
    if (step == 0) return;
    // The first failure stops further recording but not the fade; the caller learns of it through
    // recorderHostFailed.
    if (!failed && recording && !recording->addExitStep(step)) failed = true;
    progressExitStep(step);
}
void hostWriteOutput(const char* data, size_t size) { std::fwrite(data, 1, size, programText); }
void hostFlushOutput() { std::fflush(programText); }
