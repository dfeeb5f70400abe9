// The lookup of image_lookup.h, then the reading of image/cooling_image_file.h through libpng.
#include "platform/common/image_loading.h"

#include "image/cooling_image_file.h"
#include "image/libpng_decoder.h"
#include "platform/common/image_lookup.h"

namespace {

// "A", "A and B", "A, B and C".
std::string joinPaths(const std::vector<std::string>& paths) {
    std::string text;
    // The first-path test comes before the last-path test, so a single path, which is both, gets
    // no " and " in front.
    for (size_t i = 0; i < paths.size(); ++i) text += (i == 0 ? "" : i + 1 == paths.size() ? " and " : ", ") + paths[i];
    return text;
}

}  // namespace

// On return either image is set or problem is, never both; a failed lookup returns before anything
// is decoded.
StartImage loadStartImage(const std::string& givenPath) {
    StartImage start;
    start.path = givenPath;
    if (givenPath.empty()) {
        ImageLookup lookup = findImage();
        if (!lookup.found) {
            start.path = IMAGE_FILE_NAME;
            start.problem =
                std::string("found no ") + IMAGE_FILE_NAME + ": looked for it as " + joinPaths(lookup.tried);
            return start;
        }
        // For a file in the current folder this is the bare name, not the full path listed in
        // tried, so a later read problem names it that way.
        start.path = lookup.path;
    }
    LibpngDecoder png;
    CoolingImageRead read = readCoolingImageFile(start.path, png);
    if (read.ok())
        start.image = read.image;
    else
        start.problem = start.path + " " + read.problem;
    return start;
}
