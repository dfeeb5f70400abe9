// The command-line reader: what it makes of arguments against a table of options.
#include "platform/common/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the argument reader and the whole-number parser over tables of cases. readingOf turns a
// reading into one line of text, so a case compares a single string that covers the verdict, the
// option ids and values, and the operands together. OPTIONS holds one option without a value and
// two with one: a path, which must not be empty, and a text, which may be. The mistake cases
// depend on that difference.
enum class Option { Switch, Path, Text };
constexpr OptionSpec<Option> OPTIONS[] = {
    {"--switch", Option::Switch},
    {"--path", Option::Path, OptionValue::Path},
    {"--text", Option::Text, OptionValue::Text},
};

// The reading as one line: the request, then each option as NAME=VALUE and each operand in [].
std::string readingOf(const std::vector<std::string>& args, Operands operands) {
    // The reader gets a program name first, as main does, and the expected readings show that it
    // is skipped. The pointers borrow from args, which must outlive argv.
    std::vector<const char*> argv{"program"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    CommandLine<Option> line = readCommandLine(OPTIONS, static_cast<int>(argv.size()), argv.data(), operands);
    switch (line.verdict.request) {
    case CommandLineRequest::Help: return "help";
    case CommandLineRequest::Version: return "version";
    case CommandLineRequest::Mistake: return "mistake: " + line.verdict.mistake;
    case CommandLineRequest::Run: break;
    }
    // Options are printed before operands whatever order they came in, as the reader returns two
    // separate lists: in, --switch, -, out reads as "run --switch(switch)= [in] [-] [out]".
    std::string text = "run";
    for (const GivenOption<Option>& given : line.options) {
        // The id stands beside the name so that a reading also shows which table entry was
        // matched. An option without a value ends in a bare "=".
        const char* id = given.id == Option::Switch ? "switch" : given.id == Option::Path ? "path" : "text";
        text.append(" ").append(given.name).append("(").append(id).append(")=").append(given.value);
    }
    for (std::string_view operand : line.operands) text.append(" [").append(operand).append("]");
    return text;
}

TEST(CommandLine, ReadsArgumentsAgainstTheTable) {
    struct Case {
        std::vector<std::string> args;
        Operands operands;
        const char* reading;
    };
    const Case cases[] = {
        {{}, Operands::None, "run"},
        {{"--switch", "--path", "p", "--text", "t"},
         Operands::None,
         "run --switch(switch)= --path(path)=p --text(text)=t"},
        // In the order given, repeats kept: the program decides which one counts.
        {{"--text", "1", "--text", "2"}, Operands::None, "run --text(text)=1 --text(text)=2"},
        {{"--text", ""}, Operands::None, "run --text(text)="},
        // The value is the next argument, even one that looks like an option.
        {{"--path", "--help"}, Operands::None, "run --path(path)=--help"},
        {{"--text", "-5"}, Operands::None, "run --text(text)=-5"},
        {{"--help"}, Operands::None, "help"},
        {{"-h"}, Operands::None, "help"},
        {{"--version"}, Operands::None, "version"},
        // Left to right: what comes first wins.
        {{"--switch", "--version", "--bogus"}, Operands::None, "version"},
        {{"--bogus", "--help"}, Operands::None, "mistake: unknown option '--bogus'"},
        {{"--help", "--bogus"}, Operands::None, "help"},
        {{"--path", "", "--help"}, Operands::None, "mistake: --path needs a non-empty path"},
        {{"--path"}, Operands::None, "mistake: --path needs a value"},
        {{"--text"}, Operands::None, "mistake: --text needs a value"},
        {{"--switch="}, Operands::None, "mistake: unknown option '--switch='"},
        {{"-"}, Operands::None, "mistake: unknown option '-'"},
        {{"stray"}, Operands::None, "mistake: unknown option 'stray'"},
        // With operands: what does not look like an option, "-" included.
        {{"in", "--switch", "-", "out"}, Operands::Taken, "run --switch(switch)= [in] [-] [out]"},
        {{"in", "-x"}, Operands::Taken, "mistake: unknown option '-x'"},
        {{"--version", "in"}, Operands::Taken, "version"},
    };
    for (const Case& c : cases) {
        // Quoting each argument keeps an empty one visible in the failure message.
        std::string args;
        for (const std::string& arg : c.args) args.append("'").append(arg).append("' ");
        EXPECT_EQ(readingOf(c.args, c.operands), c.reading) << args;
    }
}

// Both ends of the range are included, and the text must be digits with at most a minus in front:
// "12x", " 1" and "+1" give no value. The case of twenty nines exceeds even a 64-bit long, so it
// checks that an overflow is turned down rather than wrapped or cut to the limit.
TEST(CommandLine, WholeNumbersWithinTheirRange) {
    struct Case {
        const char* text;
        long low, high;
        std::optional<long> value;
    };
    const Case cases[] = {
        {"0", 0, 255, 0},
        {"255", 0, 255, 255},
        {"256", 0, 255, std::nullopt},
        {"-1", 0, 255, std::nullopt},
        {"-1", -5, 5, -1},
        {"", 0, 255, std::nullopt},
        {"12x", 0, 255, std::nullopt},
        {" 1", 0, 255, std::nullopt},
        {"+1", 0, 255, std::nullopt},
        {"99999999999999999999", 0, 1000000000, std::nullopt},
        {"1000000000", 1, 1000000000, 1000000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wholeNumber(c.text, c.low, c.high), c.value) << "'" << c.text << "' in " << c.low << " to " << c.high;
}

}  // namespace
