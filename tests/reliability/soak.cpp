// emberflow-soak: runs the demo for many frames without a display and checks after every frame
// that the mesh, the sparks and the trail stay within their bounds.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "driver/demo.h"
#include "mesh/mesh.h"
#include "platform/common/vector_choice.h"
#include "sparks/sparks.h"
#include "sparks/trail.h"
#include "vga/host.h"
#include "vga/vga.h"

void hostWaitRetrace() {}
void hostPollInput() {}
void hostScreenChanged() {}
void hostPaletteChanged(int) {}
void hostWriteOutput(const char* data, size_t size) { std::fwrite(data, 1, size, stdout); }
void hostFlushOutput() { std::fflush(stdout); }

namespace {

// The largest distance, in raw units on either axis, of any node from its rest position.
int64_t largestMeshOffset() {
    int64_t largest = 0;
    for (int i = 0; i < MESH_COLUMNS; ++i)
        for (int j = 0; j < MESH_ROWS; ++j) {
            int64_t dx = int64_t{meshNode(i, j).x.raw} - (int64_t{i} << 20);
            int64_t dy = int64_t{meshNode(i, j).y.raw} - (int64_t{j} << 20);
            largest = std::max({largest, dx < 0 ? -dx : dx, dy < 0 ? -dy : dy});
        }
    return largest;
}

}  // namespace

int main(int argc, char** argv) {
    chooseVectorPathOrExit("emberflow-soak");
    long frames = 0;
    if (argc < 2 || std::from_chars(argv[1], argv[1] + std::string_view(argv[1]).size(), frames).ec != std::errc() ||
        frames < 1) {
        std::fprintf(stderr, "usage: emberflow-soak FRAMES [IMAGE]\n");
        return 2;
    }
    if (!startUp(argc > 2 ? argv[2] : IMAGE_FILE_NAME)) return 1;
    int64_t worst = 0;
    for (long frame = 1; frame <= frames; ++frame) {
        // Switch retrace waiting now and then, as a visitor at the keyboard would.
        if (frame % 100000 == 0) keyboardPush(' ');
        if (!runFrame()) {
            std::fprintf(stderr, "emberflow-soak: the loop ended at frame %ld\n", frame);
            return 1;
        }
        int64_t offset = largestMeshOffset();
        worst = std::max(worst, offset);
        if (offset >= (int64_t{16} << 16) || sparkCount < 0 || sparkCount > MAX_SPARKS || trailLength > 701) {
            std::fprintf(stderr, "emberflow-soak: frame %ld: mesh offset %.3f px, %d sparks, trail %d\n", frame,
                         static_cast<double>(offset) / 65536, sparkCount, trailLength);
            return 1;
        }
    }
    std::printf("%ld frames: mesh at most %.3f px from rest, %d sparks live, trail %d dots\n", frames,
                static_cast<double>(worst) / 65536, sparkCount, trailLength);
    return 0;
}
