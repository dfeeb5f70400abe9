// emberflow-image: makes a fire.dat, the cooling image that shows in the flames, from a picture.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/cooling_image.h"
#include "image/grey_picture.h"
#include "image/libpng_decoder.h"
#include "platform/common/command_line.h"
#include "preview.h"

namespace {

// Converts a picture to a cooling image and either writes it to OUT or shows it in a preview GIF.
// readArguments fills Arguments from the command line, main decodes the picture and has
// makeCoolingImage fill a fixed buffer, and that buffer goes to previewCoolingImage or to the
// output file. OUT is opened only after decoding has succeeded, so an unreadable picture leaves an
// existing file as it was. Failures end with status 1 and a message on standard error.
constexpr const char* USAGE =
    "usage: emberflow-image [--fill] [--max N] [--invert] IN OUT\n"
    "       emberflow-image [--fill] [--max N] [--invert] --preview GIF IN\n"
    "  IN         a PNG or PGM picture (colours become grey levels)\n"
    "  OUT        the 160 x 200 cooling image to write, 32000 bytes, as fire.dat\n"
    "  --preview GIF  write nothing but GIF, 5 seconds of the fire with the image (by emberflow-record)\n"
    "  --fill     cover the whole fire and crop the picture, instead of fitting it inside\n"
    "  --max N    the cooling of black, 0 to 255 (default 32); larger cuts deeper into the flames\n"
    "  --invert   light parts of the picture darken the flames, instead of dark ones\n"
    "  --version  print the name and version, and end\n"
    "  --help     print this, and end\n"
    "The fire shows 2:3, 160 x 240 square pixels; the picture keeps its shape and is centred.\n";

struct Arguments {
    CoolingOptions options;
    std::string in, out;
    std::string preview;  // empty: write OUT
};

enum class Option { Fill, Invert, Max, Preview };
// The value of --max is taken as text here; readArguments converts it and checks its range.
constexpr OptionSpec<Option> OPTIONS[] = {
    {"--fill", Option::Fill},
    {"--invert", Option::Invert},
    {"--max", Option::Max, OptionValue::Text},
    {"--preview", Option::Preview, OptionValue::Path},
};

CommandLineVerdict readArguments(int argc, char** argv, Arguments& arguments) {
    CommandLine<Option> line = readCommandLine(OPTIONS, argc, argv, Operands::Taken);
    // Any verdict other than Run goes straight back to main, with arguments still at their
    // defaults.
    if (line.verdict.request != CommandLineRequest::Run) return line.verdict;
    for (const GivenOption<Option>& given : line.options) {
        switch (given.id) {
        case Option::Fill: arguments.options.fill = true; break;
        case Option::Invert: arguments.options.invert = true; break;
        case Option::Max:
            if (std::optional<long> value = wholeNumber(given.value, 0, 255))
                arguments.options.maxCooling = static_cast<int>(*value);
            else
                return commandLineMistake("--max takes a whole number from 0 to 255, not '" + std::string(given.value) +
                                          "'");
            break;
        case Option::Preview: arguments.preview = given.value; break;
        }
    }
    const std::vector<std::string_view>& paths = line.operands;
    // The GIF path is the option's own value, so only IN remains among the operands: "--preview
    // a.gif b.png" leaves one path.
    if (!arguments.preview.empty()) {
        if (paths.size() != 1) return commandLineMistake("--preview takes the GIF, then the picture IN alone");
        arguments.in = paths[0];
        return {};
    }
    if (paths.size() > 2) return commandLineMistake("too many paths: give IN and OUT");
    if (paths.size() < 2) return commandLineMistake("give the picture IN and the image OUT to write");
    // The operands are string views; assigning them to std::string makes copies that outlive line.
    arguments.in = paths[0];
    arguments.out = paths[1];
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    // A value here is the exit status to end with; without one the program goes on.
    if (std::optional<int> status = answerCommandLine("emberflow-image", USAGE, readArguments(argc, argv, arguments)))
        return *status;
    // These point into arguments, which must stay unchanged while they are used. With --preview
    // the second is an empty string and is not used.
    const char* paths[2] = {arguments.in.c_str(), arguments.out.c_str()};
    CoolingOptions& options = arguments.options;

    LibpngDecoder png;
    PictureRead read = readGreyPicture(paths[0], png);
    if (!read.ok()) {
        std::fprintf(stderr, "emberflow-image: %s %s\n", paths[0], read.problem.c_str());
        return 1;
    }
    uint8_t image[FIELD_SIZE];
    makeCoolingImage(read.picture, options, image);
    if (!arguments.preview.empty()) return previewCoolingImage(image, arguments.preview.c_str());

    std::FILE* out = std::fopen(paths[1], "wb");
    if (!out) {
        std::fprintf(stderr, "emberflow-image: cannot write %s: %s\n", paths[1], std::strerror(errno));
        return 1;
    }
    // A half-written file is removed; a device given as OUT is not.
    struct stat status {};
    // Asked of the open stream, because fileno is not valid after fclose. If fstat fails, the file
    // counts as not plain and is left in place.
    bool plainFile = fstat(fileno(out), &status) == 0 && S_ISREG(status.st_mode);
    bool written = std::fwrite(image, 1, sizeof image, out) == sizeof image;
    // Kept before fclose can change errno.
    int error = errno;
    // Buffered bytes may reach the disk only at fclose, so a full disk can show up here after
    // fwrite succeeded. The stream is closed in either case, and an earlier write error keeps its
    // own message.
    if (std::fclose(out) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        std::fprintf(stderr, "emberflow-image: cannot write %s: %s\n", paths[1], std::strerror(error));
        if (plainFile) std::remove(paths[1]);
        return 1;
    }
    return 0;
}
