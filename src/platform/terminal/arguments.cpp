// Reads emberflow-term's command line.
#include "platform/terminal/arguments.h"

#include <string_view>

#include "platform/common/command_line.h"

namespace {

constexpr const char* USAGE =
    "usage: emberflow-term [--image PATH] [--blocks] [--kitty] [--sixel]\n"
    "  --image PATH   the cooling image to load, exactly this file, instead of looking for fire.dat\n"
    "  --blocks       draw with half-block characters, whatever the terminal can show\n"
    "  --kitty        draw images with the kitty graphics protocol\n"
    "  --sixel        draw sixel images\n"
    "  --version      print the name and version, and end\n"
    "  --help         print this, and end\n"
    "fire.dat is looked for in the current folder, then in ../share/emberflow beside the program's folder.\n";

}  // namespace

Arguments readArguments(int argc, char** argv) {
    Arguments arguments;
    std::string problem;
    for (int i = 1; i < argc && problem.empty(); ++i) {
        std::string_view arg = argv[i];
        if (int status = answerHelpOrVersion(arg, "emberflow-term", USAGE); status >= 0) {
            arguments.endStatus = status;
            return arguments;
        }
        if (arg == "--blocks" || arg == "--kitty" || arg == "--sixel") {
            arguments.protocolChosen = true;
            arguments.protocol = arg == "--blocks"  ? PictureProtocol::Blocks
                                 : arg == "--kitty" ? PictureProtocol::Kitty
                                                    : PictureProtocol::Sixel;
        } else if (arg == "--image") {
            takePathValue(argc, argv, i, arguments.image, problem);
        } else {
            problem = "unknown option '" + std::string(arg) + "'";
        }
    }
    if (!problem.empty()) arguments.endStatus = usageProblem("emberflow-term", problem, USAGE);
    return arguments;
}
