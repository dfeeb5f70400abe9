// Reading the demo's frame back from a picture of the window, and checking its enlargement.
#include "picture_checks.h"

#include <cstdlib>
#include <map>

#include "driver/demo.h"
#include "platform/common/layout.h"
#include "platform/common/sharp_scale.h"

// A picture is judged by undoing its enlargement: pictureRect finds the 4:3 place and
// samplePicture reads 320 x 200 colours from it. Those colours go either to ExpectedFrames for a
// frame number, or through SharpScaler again for a comparison pixel by pixel. The second check
// uses no expected frames, so it does not tell which frame is shown. The ExpectedFrames object is
// built on the first call and shared by later ones.
ExpectedFrames& expectedFrames() {
    static ExpectedFrames expected(EMBERFLOW_FIRE_DAT);
    return expected;
}

int frameShown(const Screenshot& shot) {
    if (shot.width < 320 || shot.height < 200) return 0;
    PictureRect r = pictureRect(shot.width, shot.height);
    return expectedFrames().frameOf(samplePicture(shot, r.x, r.y, r.width, r.height, 320, 200));
}

bool isSharpPicture(const Screenshot& shot, std::string& why) {
    if (shot.width < 320 || shot.height < 200) {
        why = "the picture is smaller than the screen";
        return false;
    }
    PictureRect r = pictureRect(shot.width, shot.height);
    std::vector<uint32_t> colours = samplePicture(shot, r.x, r.y, r.width, r.height, 320, 200);
    // The screen's colours as palette indices again, for the scaler.
    std::map<uint32_t, uint8_t> index;
    uint32_t rgb[256] = {};
    std::vector<uint8_t> indices(colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        // The size is read before the insertion, so new colours get 0, 1, 2 and so on, and a
        // repeated colour keeps its first index. The 257th would wrap to 0, but the check below
        // returns before rgb[0] is overwritten.
        auto [at, added] = index.emplace(colours[i], static_cast<uint8_t>(index.size()));
        if (added) {
            if (index.size() > 256) {
                why = "the picture has more than 256 colours at its pixels' centres";
                return false;
            }
            rgb[at->second] = colours[i];
        }
        indices[i] = at->second;
    }
    SharpScaler scaler;
    scaler.configure(320, 200, r.width, r.height);
    std::vector<uint32_t> expected(static_cast<size_t>(r.width) * static_cast<size_t>(r.height));
    scaler.scale(indices.data(), rgb, expected.data(), r.width);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
            // Inside the rectangle the mask drops the scaler's top byte, leaving 24 bits of
            // colour; outside it the pixel must be black.
            uint32_t want = inside ? expected[static_cast<size_t>(y - r.y) * static_cast<size_t>(r.width) +
                                              static_cast<size_t>(x - r.x)] &
                                         0xFFFFFF
                                   : 0;
            if (shot.at(x, y) != want) {
                why = "pixel " + std::to_string(x) + "," + std::to_string(y) + " of the " + std::to_string(shot.width) +
                      " x " + std::to_string(shot.height) + " picture is " + std::to_string(shot.at(x, y)) +
                      ", the sharp enlargement's " + std::to_string(want);
                return false;
            }
        }
    return true;
}

std::vector<std::string> programEnvironment(std::vector<std::string> settings) {
    const char* leakOptions = std::getenv("LSAN_OPTIONS");
    // An unset variable counts as empty, as a null pointer cannot be made a string. Options
    // already set stay, ahead of the added one.
    settings.push_back(std::string("LSAN_OPTIONS=") + (leakOptions ? leakOptions : "") + ":print_suppressions=0");
    return settings;
}

std::string exitScreenOutput() { return std::string(CREDIT_LINE) + "\n"; }
