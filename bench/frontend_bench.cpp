// The front ends' share of a frame: encoding a steady-state frame for a 160 x 50 terminal, turning
// a screen into a window's pixels on the processor (the whole picture, and a frame's changes as the
// window paints them), and the web page's picture step against copying the bytes it hands the browser.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/steady_state.h"
#include "driver/demo.h"
#include "platform/web/page_picture.h"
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

// The screens of frames 401 to 656, for the benchmarks that take them in turn.
std::vector<uint8_t> steadyScreens(int frames) {
    runToSteadyState();
    std::vector<uint8_t> screens(static_cast<size_t>(frames) * SCREEN_SIZE);
    for (int n = 0; n < frames; ++n) {
        runFrame();
        std::memcpy(&screens[static_cast<size_t>(n) * SCREEN_SIZE], vgaMemory, SCREEN_SIZE);
    }
    return screens;
}

constexpr int PAGE_FRAMES = 256;

// The page's picture step in a 1280 x 960 tab at the given device pixel ratio (the same code the
// page runs, built natively): each of the screens in turn, painted where it differs from the one
// before. The counter is the bytes of the changed part, which the page puts on its canvas.
void benchmarkPagePicture(benchmark::State& state, int scale) {
    std::vector<uint8_t> screens = steadyScreens(PAGE_FRAMES);
    PagePicture picture;
    picture.paint(0x13, screens.data(), textPage, vgaDac, 1280 * scale, 960 * scale);
    double bytes = 0;
    int n = 1;
    for (auto _ : state) {
        PixelRect part = picture.paint(0x13, &screens[static_cast<size_t>(n) * SCREEN_SIZE], textPage, vgaDac,
                                       1280 * scale, 960 * scale);
        bytes += 4.0 * part.width * part.height;
        benchmark::DoNotOptimize(picture.pixels());
        benchmark::ClobberMemory();
        n = (n + 1) % PAGE_FRAMES;
    }
    state.counters["bytes"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
}

// The step's floor: copying the bytes it hands the browser, the changed part of each picture row
// by row (as the browser takes them from the program's memory), and nothing else.
void benchmarkPagePictureFloor(benchmark::State& state, int scale) {
    std::vector<uint8_t> screens = steadyScreens(PAGE_FRAMES);
    PagePicture picture;
    std::vector<PixelRect> parts(PAGE_FRAMES);
    for (int n = 0; n < PAGE_FRAMES; ++n)
        parts[static_cast<size_t>(n)] = picture.paint(0x13, &screens[static_cast<size_t>(n) * SCREEN_SIZE], textPage,
                                                      vgaDac, 1280 * scale, 960 * scale);
    parts[0] = parts[1];  // the first paint is of the whole picture, which a running page seldom makes
    size_t width = static_cast<size_t>(picture.width());
    std::vector<uint32_t> canvas(width * static_cast<size_t>(picture.height()));
    double bytes = 0;
    int n = 0;
    for (auto _ : state) {
        const PixelRect& part = parts[static_cast<size_t>(n)];
        for (int y = part.y; y < part.y + part.height; ++y) {
            size_t at = static_cast<size_t>(y) * width + static_cast<size_t>(part.x);
            std::memcpy(&canvas[at], picture.pixels() + at, static_cast<size_t>(part.width) * sizeof(uint32_t));
        }
        bytes += 4.0 * part.width * part.height;
        benchmark::DoNotOptimize(canvas.data());
        benchmark::ClobberMemory();
        n = (n + 1) % PAGE_FRAMES;
    }
    state.counters["bytes"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
}

}  // namespace

void registerFrontEndBenchmarks() {
    for (int scale : {1, 2}) {
        std::string name = "pagePicture/" + std::to_string(1280 * scale) + "x" + std::to_string(960 * scale);
        benchmark::RegisterBenchmark(name.c_str(), benchmarkPagePicture, scale);
        benchmark::RegisterBenchmark((name + "/floor").c_str(), benchmarkPagePictureFloor, scale);
    }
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
