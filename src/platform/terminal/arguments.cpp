// Reads emberflow-term's command line.
#include "platform/terminal/arguments.h"

#include "platform/common/command_line.h"

namespace {

// Turns argv into an Arguments: readCommandLine matches it against OPTIONS, readArguments copies
// what was given into the result, and answerCommandLine makes the end status from the verdict and
// this text. An option therefore needs its entry in OPTIONS, its case in the switch and its line
// here.
constexpr const char* USAGE =
    "usage: emberflow-term [--image PATH] [--blocks] [--kitty] [--sixel]\n"
    "  --image PATH   exactly this file instead of fire.dat: a PNG or PGM picture, or a cooling image\n"
    "  --blocks       draw with half-block characters, whatever the terminal can show\n"
    "  --kitty        draw images with the kitty graphics protocol\n"
    "  --sixel        draw sixel images\n"
    "  --version      print the name and version, and end\n"
    "  --help         print this, and end\n"
    "fire.dat is looked for in the current folder, then in ../share/emberflow beside the program's folder.\n";

enum class Option { Image, Blocks, Kitty, Sixel };
constexpr OptionSpec<Option> OPTIONS[] = {
    {"--image", Option::Image, OptionValue::Path},
    {"--blocks", Option::Blocks},
    {"--kitty", Option::Kitty},
    {"--sixel", Option::Sixel},
};

}  // namespace

Arguments readArguments(int argc, char** argv) {
    Arguments arguments;
    const CommandLine<Option> line = readCommandLine(OPTIONS, argc, argv);
    for (const GivenOption<Option>& given : line.options) {
        // Each protocol option overwrites the one before it in line.options: Kitty followed by
        // Sixel leaves Sixel.
        switch (given.id) {
        case Option::Image: arguments.image = given.value; break;
        case Option::Blocks: arguments.protocol = PictureProtocol::Blocks; break;
        case Option::Kitty: arguments.protocol = PictureProtocol::Kitty; break;
        case Option::Sixel: arguments.protocol = PictureProtocol::Sixel; break;
        }
        // Tells a given --blocks from the default, which is Blocks too. A new option that picks no
        // protocol must be excluded here as well.
        if (given.id != Option::Image) arguments.protocolChosen = true;
    }
    arguments.endStatus = answerCommandLine("emberflow-term", USAGE, line.verdict);
    return arguments;
}
