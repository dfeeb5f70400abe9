// What the terminal can do: terminfo's cursor addressing and the answers to the start-up queries.
#include "platform/terminal/terminal_probe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads a compiled terminfo entry from the first system directory that has it. Entries are filed
// under the first letter of their name, as in x/xterm-256color. An empty result means that none
// was found.
std::vector<uint8_t> systemEntry(const std::string& name) {
    for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::ifstream in(std::string(dir) + "/" + name[0] + "/" + name, std::ios::binary);
        if (in) return {std::istreambuf_iterator<char>(in), {}};
    }
    return {};
}

TEST(TerminalProbe, CursorAddressingFromTerminfo) {
    struct Case {
        const char* name;
        bool cup;
    };
    for (const Case& c : {Case{"dumb", false}, Case{"xterm-256color", true}, Case{"vt52", true}, Case{"linux", true}}) {
        const std::vector<uint8_t> entry = systemEntry(c.name);
        // Stops here on a machine without the entry, so that a missing file is not mistaken for a
        // wrong reading of one.
        ASSERT_FALSE(entry.empty()) << "no terminfo entry for " << c.name;
        EXPECT_EQ(terminfoHasCursorAddressing(entry.data(), entry.size()), c.cup) << c.name;
    }
    // The other eleven bytes are zero. That is long enough for a terminfo header, so it is the
    // wrong magic number at the start that has to be noticed.
    const uint8_t notAnEntry[16] = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_FALSE(terminfoHasCursorAddressing(notAnEntry, sizeof notAnEntry));
}

TEST(TerminalProbe, TermNamesThatCannotBeDrawnOn) {
    // A terminal of our own in $TERMINFO, with dumb's entry: found there, and without cup.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("emberflow-terminfo-" + std::to_string(getpid()));
    // The subdirectory is g because an entry is looked up under its name's first letter, here that
    // of glass.
    std::filesystem::create_directories(dir / "g");
    const std::vector<uint8_t> dumb = systemEntry("dumb");
    // The stream is a temporary, closed at the end of this statement, so the entry is complete on
    // disk before the lookups.
    std::ofstream(dir / "g" / "glass", std::ios::binary)
        .write(reinterpret_cast<const char*>(dumb.data()), static_cast<std::streamsize>(dumb.size()));
    const char* saved = std::getenv("TERMINFO");
    // Copied before setenv, which may make the pointer from getenv invalid. Afterwards saved only
    // tells whether the variable was set.
    const std::string savedValue = saved ? saved : "";
    setenv("TERMINFO", dir.c_str(), 1);
    struct Case {
        const char* term;
        TermEntry entry;
    };
    // TERMINFO now names a directory that holds nothing but glass, so the rows for xterm-256color
    // and tmux-256color also show that the search goes on to the system's directories.
    const Case cases[] = {
        {nullptr, TermEntry::Unset},
        {"", TermEntry::Unset},
        {"dumb", TermEntry::NoCursorAddressing},
        {"glass", TermEntry::NoCursorAddressing},
        {"xterm-256color", TermEntry::CursorAddressing},
        {"tmux-256color", TermEntry::CursorAddressing},
        {"a-terminal-nobody-knows", TermEntry::Missing},
        {"../x/xterm", TermEntry::Missing},  // a name, not a path
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(lookUpTerm(c.term)), static_cast<int>(c.entry)) << (c.term ? c.term : "unset");
    // The environment belongs to the whole process, so later tests must find it as it was, and
    // unset is not the same as empty.
    if (saved) {
        setenv("TERMINFO", savedValue.c_str(), 1);
    } else {
        unsetenv("TERMINFO");
    }
    std::filesystem::remove_all(dir);
}

TEST(TerminalProbe, AnswersOfEachKindOfTerminal) {
    struct Case {
        const char* what;
        std::string bytes;
        bool complete, sixel, kitty;
        int cellWidth, cellHeight;
        PictureProtocol chosen;  // with the cell size known
    };
    // The cell size answer gives the height before the width: 6;13;6 is a cell 6 wide and 13 high.
    // The device attributes, ending in c, make the answers complete, and a 4 among their numbers
    // after the first means sixels. It has to be a whole number, so 14 and 40 do not count. A
    // kitty answer counts only with OK.
    const Case cases[] = {
        {"xterm", "\x1b[6;13;6t\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true, false, false, 6, 13,
         PictureProtocol::Blocks},
        {"xterm -ti vt340", "\x1b[6;20;10t\x1b[?63;1;2;3;4;6;9;15;16;22;28;29c", true, true, false, 10, 20,
         PictureProtocol::Sixel},
        {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;21;9t\x1b[?62;c", true, false, true, 9, 21, PictureProtocol::Kitty},
        {"kitty protocol refused", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;4c", true, true, false, 0, 0,
         PictureProtocol::Sixel},
        {"a key typed meanwhile", "q\x1b[?1;2c", true, false, false, 0, 0, PictureProtocol::Blocks},
        {"no answer yet", "\x1b[6;21;9t", false, false, false, 9, 21, PictureProtocol::Blocks},
        {"a 4 among other numbers", "\x1b[?62;14;40c", true, false, false, 0, 0, PictureProtocol::Blocks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fed whole, and a byte at a time: answers split anywhere read the same.
        for (size_t step : {c.bytes.size(), size_t{1}}) {
            AnswerReader reader;
            for (size_t i = 0; i < c.bytes.size(); i += step)
                reader.feed(reinterpret_cast<const uint8_t*>(c.bytes.data()) + i, std::min(step, c.bytes.size() - i));
            const TerminalAnswers& a = reader.answers();
            EXPECT_EQ(a.complete, c.complete);
            EXPECT_EQ(a.sixel, c.sixel);
            EXPECT_EQ(a.kitty, c.kitty);
            EXPECT_EQ(a.cellWidth, c.cellWidth);
            EXPECT_EQ(a.cellHeight, c.cellHeight);
            EXPECT_EQ(chooseProtocol(a, true), c.chosen);
            // Without a known cell size even a terminal that shows images gets blocks.
            EXPECT_EQ(chooseProtocol(a, false), PictureProtocol::Blocks);
        }
    }
}

TEST(TerminalProbe, SharedMemoryOnlyWhereTheTerminalReadItsPixel) {
    // The query names the object in base64, after the kitty query and before the cell size.
    const std::string query = terminalQuery(true, "/emberflow-12-query");
    const size_t at = query.find("\x1b_Gi=32,s=1,v=1,a=q,t=s,f=24;L2VtYmVyZmxvdy0xMi1xdWVyeQ==\x1b\\");
    EXPECT_NE(at, std::string::npos) << query;
    EXPECT_LT(query.find("i=31"), at);
    EXPECT_GT(query.find("\x1b[16t"), at);
    // Without an object's name there is nothing to ask about shared memory. Without the kitty
    // query, as in the next line, a name makes no difference.
    EXPECT_EQ(terminalQuery(true).find("t=s"), std::string::npos);
    EXPECT_EQ(terminalQuery(false, "/emberflow-12-query").find("_G"), std::string::npos);
    struct Case {
        const char* what;
        std::string bytes;
        bool kitty, shared;
    };
    // The two answers are told apart by their ids: 31 is for the protocol itself, 32 for shared
    // memory. An error for 32, or silence, leaves kitty on and only shared memory off.
    const Case cases[] = {
        {"kitty on this machine", "\x1b_Gi=31;OK\x1b\\\x1b_Gi=32;OK\x1b\\\x1b[?62;c", true, true},
        {"kitty across a network", "\x1b_Gi=31;OK\x1b\\\x1b_Gi=32;EBADF:no such object\x1b\\\x1b[?62;c", true, false},
        {"no answer to t=s", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", true, false},
    };
    for (const Case& c : cases) {
        AnswerReader reader;
        reader.feed(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_TRUE(reader.answers().complete) << c.what;
        EXPECT_EQ(reader.answers().kitty, c.kitty) << c.what;
        EXPECT_EQ(reader.answers().kittySharedMemory, c.shared) << c.what;
    }
}

}  // namespace
