// emberflow-term's command line read into what it asks for.
#include "platform/terminal/arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(Arguments, WhatTheCommandLineAsksFor) {
    struct Case {
        std::vector<std::string> args;
        std::optional<int> endStatus;
        std::string image;
        bool protocolChosen;
        PictureProtocol protocol;  // Blocks when none is chosen
        bool usage = false;        // on standard output
        std::string mistake = "";  // the one line on standard error before "try 'emberflow-term --help'"
    };
    using P = PictureProtocol;
    const Case cases[] = {
        {{}, std::nullopt, "", false, P::Blocks},
        {{"--image", "my.dat", "--kitty"}, std::nullopt, "my.dat", true, P::Kitty},
        {{"--sixel", "--blocks"}, std::nullopt, "", true, P::Blocks},  // the last one counts
        {{"--sixel"}, std::nullopt, "", true, P::Sixel},
        {{"--help", "--fast"}, 0, "", false, P::Blocks, true},  // answered before the mistake
        {{"--version"}, 0, "", false, P::Blocks},
        {{"--image"}, 2, "", false, P::Blocks, false, "--image needs a value"},
        {{"--image", ""}, 2, "", false, P::Blocks, false, "--image needs a non-empty path"},
        {{"--fast"}, 2, "", false, P::Blocks, false, "unknown option '--fast'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"emberflow-term"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const Arguments a = readArguments(static_cast<int>(argv.size()), argv.data());
        const std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();
        SCOPED_TRACE(words.size() > 1 ? words[1] : "(none)");
        EXPECT_EQ(a.endStatus, c.endStatus);
        EXPECT_EQ(a.image, c.image);
        EXPECT_EQ(a.protocolChosen, c.protocolChosen);
        EXPECT_EQ(static_cast<int>(a.protocol), static_cast<int>(c.protocol));
        // The usage on standard output when asked for; after a mistake one line naming it, and the hint.
        EXPECT_EQ(out.find("usage: emberflow-term") != std::string::npos, c.usage);
        EXPECT_EQ(err, c.mistake.empty() ? "" : "emberflow-term: " + c.mistake + "\ntry 'emberflow-term --help'\n");
    }
}

}  // namespace
