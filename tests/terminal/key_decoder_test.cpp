// The key decoder: terminal key sequences to the characters and scan codes a PC delivers.
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The sink that feed and expire call for each code. The cast is unchecked, so the context passed
// along must point to a std::vector<int>. Codes are widened to int so that expected lists can mix
// characters and scan codes and print as numbers.
void collect(uint8_t code, void* context) { static_cast<std::vector<int>*>(context)->push_back(code); }

// A fresh decoder for each call, so nothing pending leaks from one case into the next. The length
// comes from the string, not from a terminator, so a NUL byte is fed like any other.
std::vector<int> decode(const std::string& bytes, int64_t now = 0) {
    KeyDecoder d;
    std::vector<int> codes;
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now, collect, &codes);
    // Exactly at the deadline, whatever is still undecided comes out: without this, "\x1b[" would
    // yield no codes instead of 27 and '['.
    d.expire(now + ESCAPE_TIMEOUT_NS, collect, &codes);
    return codes;
}

std::string show(const std::string& s) {
    std::string out;
    // Unsigned, or bytes such as 0xC3 could be negative and be printed as control codes. "\r"
    // shows as ^13.
    for (unsigned char c : s) {
        if (c == 27) {
            out.append("ESC");
        } else if (c < 32) {
            out.push_back('^');
            out.append(std::to_string(c));
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

TEST(KeyDecoder, SequencesBecomeZeroAndTheScanCode) {
    struct Case {
        const char* bytes;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"\x1b[A", {0, 0x48}},    {"\x1b[B", {0, 0x50}},     {"\x1b[C", {0, 0x4D}},
        {"\x1b[D", {0, 0x4B}},    {"\x1bOA", {0, 0x48}},     {"\x1bOD", {0, 0x4B}},  // application cursor keys
        {"\x1b[1;5C", {0, 0x4D}},                                                    // with a modifier: the plain key
        {"\x1b[H", {0, 0x47}},    {"\x1b[F", {0, 0x4F}},     {"\x1bOH", {0, 0x47}},
        {"\x1bOF", {0, 0x4F}},    {"\x1b[1~", {0, 0x47}},    {"\x1b[4~", {0, 0x4F}},
        {"\x1b[7~", {0, 0x47}},   {"\x1b[8~", {0, 0x4F}},    {"\x1b[2~", {0, 0x52}},
        {"\x1b[3~", {0, 0x53}},   {"\x1b[5~", {0, 0x49}},    {"\x1b[6~", {0, 0x51}},
        {"\x1bOP", {0, 0x3B}},    {"\x1bOQ", {0, 0x3C}},     {"\x1bOR", {0, 0x3D}},
        {"\x1bOS", {0, 0x3E}},    {"\x1b[11~", {0, 0x3B}},   {"\x1b[14~", {0, 0x3E}},
        {"\x1b[1;2P", {0, 0x3B}}, {"\x1b[15~", {0, 0x3F}},   {"\x1b[17~", {0, 0x40}},
        {"\x1b[18~", {0, 0x41}},  {"\x1b[19~", {0, 0x42}},   {"\x1b[20~", {0, 0x43}},
        {"\x1b[21~", {0, 0x44}},  {"\x1b[21;5~", {0, 0x44}}, {"\x1b[[A", {0, 0x3B}},
        {"\x1b[[E", {0, 0x3F}},  // the Linux console's F1 and F5
        {"\x1b[Z", {0, 0x0F}},   // back-tab: Shift+Tab
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.codes) << show(c.bytes);
}

TEST(KeyDecoder, CharactersPassThroughAndUnknownSequencesVanish) {
    struct Case {
        // Not a const char* as above: the case of a single NUL byte would be cut to an empty
        // string.
        std::string bytes;
        std::vector<int> codes;
    };
    // Where a letter follows a dropped sequence, it proves that the decoder has found the end: the
    // "\x1b[A" inside the graphics answer must not give Up, and 'q' must still arrive.
    const Case cases[] = {
        {"a", {'a'}},
        {" ", {32}},
        {"\r", {13}},
        {"\x7f", {127}},
        {std::string("\0", 1), {0}},
        {"\xc3\xa9", {0xC3, 0xA9}},  // UTF-8 bytes, one character each
        {"x\x1b[Ay", {'x', 0, 0x48, 'y'}},
        {"\x1b[A\x1b[B", {0, 0x48, 0, 0x50}},
        {"\x1b[24~", {}},                               // F12: no code on the PC's character keyboard
        {"\x1b[200~", {}},                              // other sequences say nothing
        {"\x1b[123456789012345678901234567~z", {'z'}},  // too long to be a key
        // The terminal's late answers to the start-up queries: nothing of them is a key.
        {"\x1b_Gi=31;OK\x1b\\q", {'q'}},
        {"\x1b_Gi=31;ENOTSUPPORTED:\x1b[A\x1b\\q", {'q'}},
        {"\x1b[?62;4;22c\x1b[6;13;6tq", {'q'}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.codes) << show(c.bytes);
}

TEST(KeyDecoder, LoneEscapeIs27OnceItsTimeIsUp) {
    KeyDecoder d;
    std::vector<int> codes;
    const uint8_t escape = 27;
    // Fed at 1000 rather than 0, so the deadline has to count from the arrival of the byte.
    d.feed(&escape, 1, 1000, collect, &codes);
    EXPECT_TRUE(codes.empty());
    EXPECT_TRUE(d.pending());
    // One nanosecond short of the timeout nothing may come out; at the full timeout it must.
    d.expire(1000 + ESCAPE_TIMEOUT_NS - 1, collect, &codes);
    EXPECT_TRUE(codes.empty());
    d.expire(1000 + ESCAPE_TIMEOUT_NS, collect, &codes);
    EXPECT_EQ(codes, std::vector<int>{27});
    EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsStillOneKey) {
    KeyDecoder d;
    std::vector<int> codes;
    const std::string parts[] = {"\x1b", "[", "1", "5", "~"};
    int64_t t = 0;
    for (const std::string& p : parts) {
        d.feed(reinterpret_cast<const uint8_t*>(p.data()), p.size(), t, collect, &codes);
        // The five parts arrive at 0 to 0.4 of the timeout, so the escape is never overdue.
        t += ESCAPE_TIMEOUT_NS / 10;
    }
    // No expire is needed: the '~' completes the key. The extra parentheses keep the macro from
    // splitting the list at its comma.
    EXPECT_EQ(codes, (std::vector<int>{0, 0x3F}));
}

TEST(KeyDecoder, EscapeThenSomethingElse) {
    struct Case {
        std::string bytes;
        std::vector<int> codes;
    };
    // An unfinished sequence is given back byte by byte, in order, while a second escape releases
    // the first and may begin a key of its own.
    const Case cases[] = {
        {"\x1b"
         "x",
         {27, 'x'}},                    // Alt+x, or Esc then x
        {"\x1b\x1b", {27, 27}},         // two Escs
        {"\x1b\x1b[A", {27, 0, 0x48}},  // Esc, then Up
        {"\x1b[", {27, '['}},           // cut short, then the time ran out
        {"\x1bO", {27, 'O'}},
        {"\x1b[1", {27, '[', '1'}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.codes) << show(c.bytes);
}

TEST(KeyDecoder, LateRestOfASequenceIsTypedCharacters) {
    KeyDecoder d;
    std::vector<int> codes;
    const uint8_t escape = 27;
    const std::string rest = "[A";
    d.feed(&escape, 1, 0, collect, &codes);
    // With no expire in between, feed itself must see from its time that the escape is overdue and
    // deliver 27 before it reads the new bytes.
    d.feed(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), 2 * ESCAPE_TIMEOUT_NS, collect, &codes);
    EXPECT_EQ(codes, (std::vector<int>{27, '[', 'A'}));
}

}  // namespace
