// Encodes the 255 steady-state screens after a first whole one, as emberflow-bench's terminalFrame
// (half blocks, every change sent, 160 x 50 cells) or terminalSixelFrame (6 x 13 cells) does, a
// fixed number of times, for counting instructions under callgrind: the count does not depend on
// the machine's load, as the benchmark's times do. Only encodeSteadyFrames is to be counted:
//   valgrind --tool=callgrind --toggle-collect='*encodeSteadyFrames*' emberflow-terminal-frames sixel|blocks
// and the instructions a frame are the total over 255.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/steady_state.h"
#include "driver/demo.h"
#include "platform/terminal/frame_encoder.h"
#include "platform/terminal/image_encoder.h"
#include "vga/host.h"

namespace {

constexpr int FRAMES = 256, COLUMNS = 160, ROWS = 50;

template <class Encoder>
[[gnu::noinline]] size_t encodeSteadyFrames(Encoder& encoder, const std::vector<uint8_t>& screens,
                                            size_t (*encode)(Encoder&, const uint8_t*)) {
    size_t bytes = 0;
    for (int n = 1; n < FRAMES; ++n) bytes += encode(encoder, &screens[static_cast<size_t>(n) * SCREEN_SIZE]);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 2 ? argv[1] : "";
    if (mode != "sixel" && mode != "blocks") {
        std::fprintf(stderr, "usage: emberflow-terminal-frames sixel|blocks (run in the build folder)\n");
        return 2;
    }
    runToSteadyState();
    std::vector<uint8_t> screens(static_cast<size_t>(FRAMES) * SCREEN_SIZE);
    for (int n = 0; n < FRAMES; ++n) {
        runFrame();
        std::memcpy(&screens[static_cast<size_t>(n) * SCREEN_SIZE], vgaMemory, SCREEN_SIZE);
    }
    size_t bytes = 0;
    if (mode == "sixel") {
        ImageEncoder encoder;
        encoder.resize(PictureProtocol::Sixel, COLUMNS, ROWS, 6, 13);
        encoder.encode(screens.data(), vgaDac);
        bytes = encodeSteadyFrames<ImageEncoder>(encoder, screens, [](ImageEncoder& e, const uint8_t* s) {
            return e.encode(s, vgaDac);
        });
    } else {
        FrameEncoder encoder;
        encoder.resize(COLUMNS, ROWS, ColourMode::TrueColour);
        encoder.encode(screens.data(), vgaDac);
        bytes = encodeSteadyFrames<FrameEncoder>(encoder, screens, [](FrameEncoder& e, const uint8_t* s) {
            return e.encode(s, vgaDac);
        });
    }
    std::printf("%s: %d frames, %zu bytes a frame\n", mode.c_str(), FRAMES - 1, bytes / (FRAMES - 1));
    return 0;
}
