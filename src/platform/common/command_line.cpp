// The answers to --help, --version and a mistake, the same in every program.
#include "platform/common/command_line.h"

#include <cstdio>

std::optional<int> answerCommandLine(const char* program, const char* usage, const CommandLineVerdict& verdict) {
    switch (verdict.request) {
    case CommandLineRequest::Run: return std::nullopt;
    case CommandLineRequest::Help: std::fputs(usage, stdout); return 0;
    case CommandLineRequest::Version: std::printf("%s %s\n", program, EMBERFLOW_VERSION); return 0;
    case CommandLineRequest::Mistake:
        std::fprintf(stderr, "%s: %s\ntry '%s --help'\n", program, verdict.mistake.c_str(), program);
        return 2;
    }
    return 2;
}

int answerHelpOrVersion(std::string_view arg, const char* program, const char* usage) {
    if (arg == "--help" || arg == "-h") {
        std::fputs(usage, stdout);
        return 0;
    }
    if (arg == "--version") {
        std::printf("%s %s\n", program, EMBERFLOW_VERSION);
        return 0;
    }
    return -1;
}

int usageProblem(const char* program, const std::string& problem, const char* usage) {
    std::fprintf(stderr, "%s: %s\n%s", program, problem.c_str(), usage);
    return 2;
}

bool takePathValue(int argc, char** argv, int& i, std::string& path, std::string& problem) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
        problem = option + " needs a value";
        return false;
    }
    if (!*argv[++i]) {
        problem = option + " needs a non-empty path";
        return false;
    }
    path = argv[i];
    return true;
}
