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
