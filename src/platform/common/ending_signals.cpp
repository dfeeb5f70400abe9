// A handler that notes SIGINT or SIGTERM and does nothing else, which is safe in any moment.
#include "platform/common/ending_signals.h"

#include <signal.h>

namespace {

volatile sig_atomic_t noted;  // the first signal noted, 0 before any

void note(int signal) {
    if (noted == 0) noted = signal;
}

void catchSignal(int signal, bool keepIgnored) {
    struct sigaction action {};
    if (keepIgnored && sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) return;
    action = {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void noteEndingSignals() {
    catchSignal(SIGINT, true);
    catchSignal(SIGTERM, false);
}

EndingSignal endingSignalNoted() {
    switch (noted) {
    case SIGINT: return EndingSignal::Interrupt;
    case SIGTERM: return EndingSignal::Terminate;
    default: return EndingSignal::None;
    }
}

int conventionalStatus(EndingSignal signal) {
    switch (signal) {
    case EndingSignal::None: return 0;
    case EndingSignal::Interrupt: return 128 + SIGINT;
    case EndingSignal::Terminate: return 128 + SIGTERM;
    }
    return 0;
}
