// Asks the terminal what it can do and reads its answers.
#include "platform/terminal/terminal_queries.h"

#include <sys/mman.h>

#include <cstdint>
#include <string>

#include "platform/terminal/screen_escapes.h"
#include "platform/terminal/shared_frames.h"
#include "platform/terminal/tty.h"

namespace {

// How long the terminal has to answer; every terminal answers the last query.
constexpr int64_t QUERY_TIMEOUT_NS = 500'000'000;

}  // namespace

TerminalAnswers askTerminal(bool askKitty) {
    // Asked to end already (perhaps while stopped in a background process group, where the answers
    // could not be read): nothing is asked, so no answer is left for the shell.
    if (tty::quitSignal() != 0) return {};
    tty::setAlternateScreen(true);
    // A terminal on this machine can take kitty images through shared memory: it is asked to
    // read one pixel from it, and removes the object when it has.
    const std::string sharedName = sharedMemoryName("query");
    const uint8_t pixel[3] = {0, 0, 0};
    const bool shared = askKitty && writeSharedMemory(sharedName, pixel, sizeof pixel);
    const std::string query = std::string(QUERY_SCREEN) + terminalQuery(askKitty, shared ? sharedName : "");
    tty::writeAll(query.data(), query.size());
    AnswerReader reader;
    const int64_t until = tty::monotonicNs() + QUERY_TIMEOUT_NS;
    uint8_t bytes[256];
    while (!reader.answers().complete) {
        const size_t n = tty::readAnswer(bytes, sizeof bytes, until);
        if (n == 0) break;
        reader.feed(bytes, n);
    }
    tty::writeAll(QUERY_SCREEN_END.data(), QUERY_SCREEN_END.size());
    tty::setAlternateScreen(false);
    if (shared) shm_unlink(sharedName.c_str());  // not read: the terminal is elsewhere, or has no t=s
    return reader.answers();
}
