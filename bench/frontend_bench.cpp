// The front ends' share of a frame: encoding a steady-state frame for a 160 x 50 terminal, and
// turning a screen into a window's pixels on the processor (the whole picture, and a frame's
// changes as the window paints them).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/steady_state.h"
#include "driver/demo.h"
#include "vga/vga.h"

#ifdef EMBERFLOW_BENCH_TERMINAL
#include "platform/terminal/frame_encoder.h"
#include "platform/terminal/image_encoder.h"
#endif
#ifdef EMBERFLOW_BENCH_WINDOW
#include "platform/common/rgb.h"
#include "platform/common/sharp_scale.h"
#include "platform/sdl/picture_painter.h"
#endif

namespace {

#ifdef EMBERFLOW_BENCH_TERMINAL
// Screens of frames 401 to 656, encoded in turn as the terminal front end does, with its byte
// budget; the counter is the bytes a frame takes.
void benchmarkTerminalFrame(benchmark::State& state) {
    constexpr int FRAMES = 256, COLUMNS = 160, ROWS = 50;
    runToSteadyState();
    std::vector<uint8_t> screens(static_cast<size_t>(FRAMES) * SCREEN_SIZE);
    for (int n = 0; n < FRAMES; ++n) {
        runFrame();
        std::memcpy(&screens[static_cast<size_t>(n) * SCREEN_SIZE], vgaMemory, SCREEN_SIZE);
    }
    FrameEncoder encoder;
    encoder.resize(COLUMNS, ROWS, ColourMode::TrueColour);
    encoder.setByteBudget(static_cast<size_t>(PICTURE_BYTES_PER_CELL * COLUMNS * ROWS));
    encoder.encode(screens.data(), vgaDac);  // the first frame paints every cell
    size_t bytes = 0;
    int n = 1;
    for (auto _ : state) {
        bytes += encoder.encode(&screens[static_cast<size_t>(n) * SCREEN_SIZE], vgaDac);
        n = (n + 1) % FRAMES;
    }
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// The same screens as images for a 160 x 50 terminal: kitty graphics on 9 x 21 cells (1280 x 1000,
// deflated) and sixels on 6 x 13 cells (960 x 600); the counter is the bytes a frame takes.
void benchmarkTerminalImage(benchmark::State& state, PictureProtocol protocol, int cellWidth, int cellHeight) {
    constexpr int FRAMES = 64, COLUMNS = 160, ROWS = 50;
    runToSteadyState();
    std::vector<uint8_t> screens(static_cast<size_t>(FRAMES) * SCREEN_SIZE);
    for (int n = 0; n < FRAMES; ++n) {
        runFrame();
        std::memcpy(&screens[static_cast<size_t>(n) * SCREEN_SIZE], vgaMemory, SCREEN_SIZE);
    }
    ImageEncoder encoder;
    encoder.resize(protocol, COLUMNS, ROWS, cellWidth, cellHeight);
    size_t bytes = 0;
    int n = 0;
    for (auto _ : state) {
        bytes += encoder.encode(&screens[static_cast<size_t>(n) * SCREEN_SIZE], vgaDac);
        n = (n + 1) % FRAMES;
    }
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
#endif

#ifdef EMBERFLOW_BENCH_WINDOW
constexpr int WINDOW_WIDTH = 1280, WINDOW_HEIGHT = 960;

// A steady-state screen coloured through the DAC and enlarged on the processor to a 1280 x 960
// window, the first window on a 1920 x 1080 desktop, all of it: the plain way, for comparison.
void benchmarkWholePicture(benchmark::State& state) {
    runToSteadyState();
    SharpScaler scaler;
    scaler.configure(SCREEN_WIDTH, SCREEN_HEIGHT, WINDOW_WIDTH, WINDOW_HEIGHT);
    std::vector<uint32_t> pixels(static_cast<size_t>(WINDOW_WIDTH) * WINDOW_HEIGHT);
    for (auto _ : state) {
        uint32_t rgb[256];
        dacToRgb(vgaDac, rgb);
        scaler.scale(vgaMemory, rgb, pixels.data(), WINDOW_WIDTH);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * WINDOW_WIDTH * WINDOW_HEIGHT * 4);
}

// What the window does for each frame on the processor: the screens of frames 401 to 656 in turn,
// each painted into the 1280 x 960 window where it differs from the one before. The counter is
// the share of the window's pixels a frame paints and sends.
void benchmarkRgbFrame(benchmark::State& state) {
    constexpr int FRAMES = 256;
    runToSteadyState();
    std::vector<uint8_t> screens(static_cast<size_t>(FRAMES) * SCREEN_SIZE);
    for (int n = 0; n < FRAMES; ++n) {
        runFrame();
        std::memcpy(&screens[static_cast<size_t>(n) * SCREEN_SIZE], vgaMemory, SCREEN_SIZE);
    }
    uint32_t rgb[256];
    dacToRgb(vgaDac, rgb);
    std::vector<uint32_t> pixels(static_cast<size_t>(WINDOW_WIDTH) * WINDOW_HEIGHT);
    PicturePainter painter;
    painter.paint(screens.data(), SCREEN_WIDTH, SCREEN_HEIGHT, rgb, pixels.data(), WINDOW_WIDTH, WINDOW_HEIGHT,
                  WINDOW_WIDTH, true);
    double painted = 0;
    int n = 1;
    for (auto _ : state) {
        dacToRgb(vgaDac, rgb);
        PixelRect part = painter.paint(&screens[static_cast<size_t>(n) * SCREEN_SIZE], SCREEN_WIDTH, SCREEN_HEIGHT, rgb,
                                       pixels.data(), WINDOW_WIDTH, WINDOW_HEIGHT, WINDOW_WIDTH, false);
        painted += double(part.width) * part.height / (double(WINDOW_WIDTH) * WINDOW_HEIGHT);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
        n = (n + 1) % FRAMES;
    }
    state.counters["painted"] = benchmark::Counter(painted, benchmark::Counter::kAvgIterations);
}
#endif

}  // namespace

void registerFrontEndBenchmarks() {
#ifdef EMBERFLOW_BENCH_TERMINAL
    benchmark::RegisterBenchmark("terminalFrame", benchmarkTerminalFrame);
    benchmark::RegisterBenchmark("terminalKittyFrame", benchmarkTerminalImage, PictureProtocol::Kitty, 9, 21);
    benchmark::RegisterBenchmark("terminalSixelFrame", benchmarkTerminalImage, PictureProtocol::Sixel, 6, 13);
#endif
#ifdef EMBERFLOW_BENCH_WINDOW
    benchmark::RegisterBenchmark("rgbFrame", benchmarkRgbFrame);
    benchmark::RegisterBenchmark("rgbFrame/wholePicture", benchmarkWholePicture);
#endif
}
