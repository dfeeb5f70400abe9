// The checks before emberflow-term draws: TERM, the multiplexers, and the picture protocol asked for.
#include "platform/terminal/start_checks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A usable TERM gives no problem at all, std::nullopt, not an empty string. Unset and empty must
// read the same, while a terminal that cannot place the cursor and a name without a terminfo entry
// need different advice.
TEST(StartChecks, TermProblemsInOneLine) {
    struct Case {
        const char* term;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {nullptr, "TERM is unset; run it in a terminal, which sets it"},
        {"", "TERM is unset; run it in a terminal, which sets it"},
        {"dumb", "the terminal (TERM=dumb) cannot place the cursor; run it in one that can"},
        {"a-terminal-nobody-knows",
         "the terminal (TERM=a-terminal-nobody-knows) has no terminfo entry; set TERM to one that has"},
        {"xterm-256color", std::nullopt},
    };
    // A null term gets a label of its own, because a null char pointer must not be streamed.
    for (const Case& c : cases) EXPECT_EQ(termProblem(c.term), c.problem) << (c.term ? c.term : "unset");
}

TEST(StartChecks, MultiplexersByTheirVariablesOrTerm) {
    struct Case {
        const char* tmux;
        const char* sty;
        const char* term;
        bool inside;
    };
    // Either variable is enough when it is not empty, whatever TERM says. Without them TERM
    // decides: the bare name counts, and so does the name followed by a dash or, for screen, a
    // dot. The rows screenful and tmuxish rule out a plain prefix test.
    const Case cases[] = {
        {"/tmp/tmux-1000/default,4242,0", nullptr, "xterm-256color", true},
        {nullptr, "4242.pts-0.host", "xterm-256color", true},
        {nullptr, nullptr, "screen", true},
        {nullptr, nullptr, "screen-256color", true},
        {nullptr, nullptr, "screen.xterm-256color", true},
        {nullptr, nullptr, "tmux-256color", true},
        {nullptr, nullptr, "tmux", true},
        {"", "", "xterm-256color", false},  // set but empty, as after `env TMUX=`
        {nullptr, nullptr, "xterm-256color", false},
        {nullptr, nullptr, "screenful", false},
        {nullptr, nullptr, "tmuxish", false},
        {nullptr, nullptr, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(insideMultiplexer(c.tmux, c.sty, c.term), c.inside)
            << (c.tmux ? c.tmux : "-") << " " << (c.sty ? c.sty : "-") << " " << (c.term ? c.term : "-");
}

// With nothing asked the choice falls back to blocks without a word. With a protocol asked for it
// never changes to another: the asked one comes back together with the problem, so a caller has to
// look at the problem before using the protocol.
TEST(StartChecks, AskedProtocolOnlyWhereTheTerminalShowsIt) {
    using P = PictureProtocol;
    struct Case {
        const char* what;
        std::optional<P> asked;
        TerminalAnswers answers;
        bool pixelsKnown, multiplexer;
        P protocol;
        std::optional<std::string> problem;
    };
    // Filled by position: the second value is sixel, the third kitty, and the last two are the
    // cell's width and height. The cell size here does not stand for pixelsKnown, which is passed
    // on its own: both has 9x21 and still gives blocks when that flag is false.
    const TerminalAnswers plain{true, false, false, false, 0, 0}, kitty{true, false, true, false, 9, 21},
        sixel{true, true, false, false, 6, 13}, both{true, true, true, false, 9, 21};
    const std::string tryBlocks = "; try --blocks";
    const Case cases[] = {
        {"nothing asked, kitty answered", std::nullopt, kitty, true, false, P::Kitty, std::nullopt},
        {"nothing asked, sixels answered", std::nullopt, sixel, true, false, P::Sixel, std::nullopt},
        {"nothing asked, no images", std::nullopt, plain, true, false, P::Blocks, std::nullopt},
        {"nothing asked, no cell size", std::nullopt, both, false, false, P::Blocks, std::nullopt},
        {"--blocks anywhere", P::Blocks, plain, false, true, P::Blocks, std::nullopt},
        {"--kitty where answered", P::Kitty, kitty, true, false, P::Kitty, std::nullopt},
        {"--sixel where answered", P::Sixel, both, true, false, P::Sixel, std::nullopt},
        {"--kitty not answered", P::Kitty, sixel, true, false, P::Kitty,
         "the terminal did not answer that it shows kitty graphics" + tryBlocks},
        {"--sixel not answered", P::Sixel, kitty, true, false, P::Sixel,
         "the terminal did not answer that it shows sixel images" + tryBlocks},
        {"--kitty inside a multiplexer", P::Kitty, plain, true, true, P::Kitty,
         "kitty graphics are not used inside tmux or screen" + tryBlocks},
        {"--sixel answered by a multiplexer", P::Sixel, sixel, true, true, P::Sixel, std::nullopt},
        {"--kitty without a cell size", P::Kitty, kitty, false, false, P::Kitty,
         "the terminal does not say the size of its cells in pixels" + tryBlocks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProtocolChoice choice = choosePictureProtocol(c.asked, c.answers, c.pixelsKnown, c.multiplexer);
        // Brought to the same optional type as the expected value, so that a missing problem and a
        // wrong wording both fail the one comparison.
        EXPECT_EQ(choice.problem ? std::optional<std::string>(choice.problem) : std::nullopt, c.problem);
        EXPECT_EQ(static_cast<int>(choice.protocol), static_cast<int>(c.protocol));
    }
}

}  // namespace
