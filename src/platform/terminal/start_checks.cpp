// The checks before the terminal is drawn on, and the lines that name what fails.
#include "platform/terminal/start_checks.h"

#include <cstring>
#include <initializer_list>

// Turns the TERM entry, the environment and the terminal's parsed answers into a go-ahead or one
// sentence for the user. Nothing here draws or keeps state. The protocol choice comes last, since
// it takes the finished answers and the multiplexer result as arguments.
std::optional<std::string> termProblem(const char* term) {
    switch (lookUpTerm(term)) {
    case TermEntry::Unset: return "TERM is unset; run it in a terminal, which sets it";
    case TermEntry::Missing:
        // lookUpTerm gives Unset for a null TERM, so term is never null where it is made into a
        // string.
        return "the terminal (TERM=" + std::string(term) + ") has no terminfo entry; set TERM to one that has";
    case TermEntry::NoCursorAddressing:
        return "the terminal (TERM=" + std::string(term) + ") cannot place the cursor; run it in one that can";
    case TermEntry::CursorAddressing: break;
    }
    return std::nullopt;
}

bool insideMultiplexer(const char* tmux, const char* sty, const char* term) {
    if ((tmux && *tmux) || (sty && *sty)) return true;
    if (!term) return false;
    for (const char* name : {"screen", "tmux"}) {
        const size_t n = std::strlen(name);
        // The character after the prefix decides: "tmux-256color" matches, "screenful" does not.
        // term[n] exists because the first n characters matched.
        if (std::strncmp(term, name, n) == 0 && (term[n] == 0 || term[n] == '.' || term[n] == '-')) return true;
    }
    return false;
}

ProtocolChoice choosePictureProtocol(std::optional<PictureProtocol> asked, const TerminalAnswers& answers,
                                     bool pixelsKnown, bool multiplexer) {
    if (!asked) return {chooseProtocol(answers, pixelsKnown)};
    ProtocolChoice choice{*asked};
    // This goes before the answer test: no kitty query is sent inside a multiplexer, so the next
    // branch would blame the terminal instead.
    if (*asked == PictureProtocol::Kitty && multiplexer) {
        choice.problem = "kitty graphics are not used inside tmux or screen; try --blocks";
    } else if (*asked == PictureProtocol::Kitty && !answers.kitty) {
        choice.problem = "the terminal did not answer that it shows kitty graphics; try --blocks";
    } else if (*asked == PictureProtocol::Sixel && !answers.sixel) {
        choice.problem = "the terminal did not answer that it shows sixel images; try --blocks";
    } else if (*asked != PictureProtocol::Blocks && !pixelsKnown) {
        choice.problem = "the terminal does not say the size of its cells in pixels; try --blocks";
    }
    return choice;
}
