// The one command-line reader of the emberflow programs: a table of the options a program takes,
// read into the options given and the other arguments; --help, -h and --version answered alike
// everywhere, and a mistake told in one line.
#pragma once

#include <charconv>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What a command line asks the program to do.
enum class CommandLineRequest {
    Run,      // the arguments are sound: go on
    Help,     // --help or -h: the usage on standard output, status 0
    Version,  // --version: the program's name and version on standard output, status 0
    Mistake,  // CommandLineVerdict::mistake on standard error with a pointer to --help, status 2
};

struct CommandLineVerdict {
    CommandLineRequest request = CommandLineRequest::Run;
    std::string mistake;  // with Mistake: one line naming it, without the program's name
};

inline CommandLineVerdict commandLineMistake(std::string text) {
    return {CommandLineRequest::Mistake, std::move(text)};
}

// What follows an option on the command line.
enum class OptionValue {
    None,  // a switch: nothing
    Path,  // the next argument, which must not be empty ("--image needs a non-empty path")
    Text,  // the next argument, whatever it is; the program checks it ("--frames takes ...")
};

// One option a program takes. Id is the program's own enum of its options.
template <typename Id>
struct OptionSpec {
    std::string_view name;  // "--image"
    Id id;
    OptionValue value = OptionValue::None;
};

template <typename Id>
struct GivenOption {
    Id id;
    std::string_view name;   // as in the table
    std::string_view value;  // the argument after it; empty for a switch
};

// A command line read against a program's table.
template <typename Id>
struct CommandLine {
    CommandLineVerdict verdict;
    std::vector<GivenOption<Id>> options;    // in the order given
    std::vector<std::string_view> operands;  // the arguments that are no option, in order
};

// Whether the program takes arguments that are no option (emberflow-image's IN and OUT). Without
// them any such argument is a mistake, named as an unknown option.
enum class Operands { None, Taken };

// Reads argv[1] to argv[argc - 1] from left to right against options, and stops at the first of
// --help or -h (Help), --version (Version) or a mistake: an unknown option, an option without
// its value, an empty path. An argument that follows an option taking a value is that value, even
// when it looks like an option. --help, -h and --version are every program's, and not in options.
// Nothing is printed and nothing but the arguments is looked at.
template <typename Id>
CommandLine<Id> readCommandLine(std::span<const OptionSpec<Id>> options, int argc, const char* const* argv,
                                Operands operands = Operands::None) {
    CommandLine<Id> line;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            line.verdict.request = CommandLineRequest::Help;
            return line;
        }
        if (arg == "--version") {
            line.verdict.request = CommandLineRequest::Version;
            return line;
        }
        const OptionSpec<Id>* known = nullptr;
        for (const OptionSpec<Id>& candidate : options)
            if (candidate.name == arg) known = &candidate;
        if (!known) {
            // "-" alone is an operand: standard input or output, by convention.
            bool optionLike = arg.size() > 1 && arg[0] == '-';
            if (operands == Operands::Taken && !optionLike) {
                line.operands.push_back(arg);
                continue;
            }
            line.verdict = commandLineMistake("unknown option '" + std::string(arg) + "'");
            return line;
        }
        std::string_view value;
        if (known->value != OptionValue::None) {
            if (i + 1 >= argc) {
                line.verdict = commandLineMistake(std::string(arg) + " needs a value");
                return line;
            }
            value = argv[++i];
            if (known->value == OptionValue::Path && value.empty()) {
                line.verdict = commandLineMistake(std::string(arg) + " needs a non-empty path");
                return line;
            }
        }
        line.options.push_back({known->id, known->name, value});
    }
    return line;
}

template <typename Id, size_t N>
CommandLine<Id> readCommandLine(const OptionSpec<Id> (&options)[N], int argc, const char* const* argv,
                                Operands operands = Operands::None) {
    return readCommandLine(std::span<const OptionSpec<Id>>(options), argc, argv, operands);
}

// The whole of text as a decimal number from low to high; nullopt for anything else.
inline std::optional<long> wholeNumber(std::string_view text, long low, long high) {
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// Answers a verdict other than Run: the usage or "PROGRAM VERSION" on standard output, or
// "PROGRAM: MISTAKE" and "try 'PROGRAM --help'" on standard error. Returns the status to end
// with (0 or 2), or nullopt for Run, when the program goes on.
std::optional<int> answerCommandLine(const char* program, const char* usage, const CommandLineVerdict& verdict);
