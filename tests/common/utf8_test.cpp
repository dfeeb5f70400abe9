// Decoding UTF-8 one character at a time, as the window's text, the page's keys and the font maker do.
#include "platform/common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, DecodesOneCharacterOrSaysThereIsNone) {
    struct Case {
        std::string bytes;
        uint32_t code;
        int length;
    };
    const Case cases[] = {
        {"a", 'a', 1},
        {"ab", 'a', 1},
        {"\xC3\xA9", 0xE9, 2},             // é
        {"\xE2\x82\xAC", 0x20AC, 3},       // €
        {"\xF0\x9F\x94\xA5", 0x1F525, 4},  // the fire emoji
        {"", 0, 0},
        {"\x80", 0, 0},      // a continuation byte alone
        {"\xC3", 0, 0},      // a lead byte cut short by the end
        {"\xE2\x82", 0, 0},  // two bytes of three
        {"\xC3"
         "a",
         0, 0},  // a lead byte followed by no continuation
        {"\xE2\x82"
         "a",
         0, 0},  // the third byte missing
    };
    for (const Case& c : cases) {
        Utf8Character decoded = decodeUtf8(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(decoded.length, c.length) << "bytes of " << c.bytes.size();
        if (c.length > 0) {
            EXPECT_EQ(decoded.code, c.code) << "bytes of " << c.bytes.size();
        }
    }
}

TEST(Utf8, StopsAtTheSizeGivenNotAtTheBytesBeyond) {
    const unsigned char bytes[] = {0xC3, 0xA9};
    EXPECT_EQ(decodeUtf8(bytes, 1).length, 0);
    EXPECT_EQ(decodeUtf8(bytes, 2).length, 2);
}

}  // namespace
