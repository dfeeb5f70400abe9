// emberflow-term: the demo drawn in the terminal it runs in. The sequence of a run: the command
// line, the checks, the terminal taken over and asked what it can do, the demo, the terminal given back.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/demo.h"
#include "platform/common/image_loading.h"
#include "platform/common/vector_choice.h"
#include "platform/terminal/arguments.h"
#include "platform/terminal/start_checks.h"
#include "platform/terminal/terminal_host.h"
#include "platform/terminal/terminal_queries.h"
#include "platform/terminal/tty.h"

namespace {

// The one line of a problem that ends the program; the status to end with (1).
int fail(const std::string& problem) {
    std::fprintf(stderr, "emberflow-term: %s\n", problem.c_str());
    return 1;
}

constexpr const char* NOT_A_TERMINAL = "standard output is not a terminal; run it in one";

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments = readArguments(argc, argv);
    if (arguments.endStatus) return *arguments.endStatus;
    chooseVectorPathOrExit("emberflow-term");
    const StartImage image = loadStartImage(arguments.image);
    if (!isatty(STDOUT_FILENO)) return fail(NOT_A_TERMINAL);
    const char* term = std::getenv("TERM");
    if (const auto problem = termProblem(term)) return fail(*problem);

    HostSettings settings;
    std::setlocale(LC_CTYPE, "");
    settings.unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    settings.colourMode = colourModeFor(std::getenv("COLORTERM"));
    settings.pacing = pacingModeFrom(std::getenv("EMBERFLOW_TERM_PACING"));
    settings.statsPath = std::getenv("EMBERFLOW_TERM_STATS");
    if (!tty::begin()) return fail(NOT_A_TERMINAL);

    const bool multiplexer = insideMultiplexer(std::getenv("TMUX"), std::getenv("STY"), term);
    const bool kittyWanted = !arguments.protocolChosen || arguments.protocol == PictureProtocol::Kitty;
    const TerminalAnswers answers = askTerminal(kittyWanted && !multiplexer);
    settings.cellWidth = answers.cellWidth;
    settings.cellHeight = answers.cellHeight;
    int windowCellWidth = 0, windowCellHeight = 0;
    const bool pixelsKnown = tty::cellPixels(windowCellWidth, windowCellHeight) || answers.cellWidth > 0;
    const ProtocolChoice choice = choosePictureProtocol(
        arguments.protocolChosen ? std::optional(arguments.protocol) : std::nullopt, answers, pixelsKnown, multiplexer);
    if (choice.problem) {
        tty::end();
        return fail(choice.problem);
    }
    settings.protocol = choice.protocol;
    settings.kittySharedMemory = answers.kittySharedMemory;

    startHost(settings);
    // Without an image the demo shows its message on the text page, and the file is named after.
    const int status = runDemoWithImage(image.bytes());
    finishHost();
    if (!image.image) std::fprintf(stderr, "emberflow-term: %s\n", image.problem.c_str());
    return status;
}
