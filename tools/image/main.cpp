// emberflow-image: makes a fire.dat, the cooling image that shows in the flames, from a picture.
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "image/cooling_image.h"
#include "image/grey_picture.h"
#include "image/libpng_decoder.h"
#include "preview.h"

namespace {

constexpr const char* USAGE =
    "usage: emberflow-image [--fill] [--max N] [--invert] IN OUT\n"
    "       emberflow-image [--fill] [--max N] [--invert] --preview GIF IN\n"
    "  IN         a PNG or PGM picture (colours become grey levels)\n"
    "  OUT        the 160 x 200 cooling image to write, 32000 bytes, as fire.dat\n"
    "  --preview GIF  write nothing but GIF, 5 seconds of the fire with the image (by emberflow-record)\n"
    "  --fill     cover the whole fire and crop the picture, instead of fitting it inside\n"
    "  --max N    the cooling of black, 0 to 255 (default 32); larger cuts deeper into the flames\n"
    "  --invert   light parts of the picture darken the flames, instead of dark ones\n"
    "The fire shows 2:3, 160 x 240 square pixels; the picture keeps its shape and is centred.\n";

}  // namespace

int main(int argc, char** argv) {
    CoolingOptions options;
    const char* paths[2] = {nullptr, nullptr};
    const char* preview = nullptr;
    int pathCount = 0;
    std::string problem;
    for (int i = 1; i < argc && problem.empty(); ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (arg == "--fill") {
            options.fill = true;
        } else if (arg == "--invert") {
            options.invert = true;
        } else if (arg == "--max") {
            int value = -1;
            std::string_view text = i + 1 < argc ? std::string_view(argv[++i]) : std::string_view();
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 || value > 255)
                problem = "--max takes a whole number from 0 to 255, not '" + std::string(text) + "'";
            options.maxCooling = value;
        } else if (arg == "--preview") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                problem = "--preview takes the GIF to write";
            else
                preview = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            problem = "unknown option '" + std::string(arg) + "'";
        } else if (pathCount < 2) {
            paths[pathCount++] = argv[i];
        } else {
            problem = "too many paths: give IN and OUT";
        }
    }
    if (problem.empty() && preview && pathCount != 1) problem = "--preview takes the GIF, then the picture IN alone";
    if (problem.empty() && !preview && pathCount < 2) problem = "give the picture IN and the image OUT to write";
    if (!problem.empty()) {
        std::fprintf(stderr, "emberflow-image: %s\n%s", problem.c_str(), USAGE);
        return 2;
    }

    LibpngDecoder png;
    PictureRead read = readGreyPicture(paths[0], png);
    if (!read.ok()) {
        std::fprintf(stderr, "emberflow-image: %s %s\n", paths[0], read.problem.c_str());
        return 1;
    }
    uint8_t image[IMAGE_SIZE];
    makeCoolingImage(read.picture, options, image);
    if (preview) return previewCoolingImage(image, preview);

    std::FILE* out = std::fopen(paths[1], "wb");
    if (!out) {
        std::fprintf(stderr, "emberflow-image: cannot write %s: %s\n", paths[1], std::strerror(errno));
        return 1;
    }
    // A half-written file is removed; a device given as OUT is not.
    struct stat status {};
    bool plainFile = fstat(fileno(out), &status) == 0 && S_ISREG(status.st_mode);
    bool written = std::fwrite(image, 1, sizeof image, out) == sizeof image;
    int error = errno;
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
