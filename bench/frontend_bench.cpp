// The front ends' share of a frame: encoding steady-state frames for a 160 x 50 terminal (half
// blocks, kitty and sixel images, each beside its floor: copying the bytes it sends), turning a
// screen into a window's pixels on the processor (the whole picture, and a frame's changes as the
// window paints them), and the web page's picture step against copying the bytes it hands the browser.
#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <algorithm>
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
constexpr int TERMINAL_FRAMES = 256, COLUMNS = 160, ROWS = 50;

// The screens of frames 401 to 656, as the terminal front end encodes them in turn.
const std::vector<uint8_t>& steadyScreens() {
    static const std::vector<uint8_t> screens = [] {
        runToSteadyState();
        std::vector<uint8_t> s(static_cast<size_t>(TERMINAL_FRAMES) * SCREEN_SIZE);
        for (int n = 0; n < TERMINAL_FRAMES; ++n) {
            runFrame();
            std::memcpy(&s[static_cast<size_t>(n) * SCREEN_SIZE], vgaMemory, SCREEN_SIZE);
        }
        return s;
    }();
    return screens;
}
const uint8_t* screen(int n) { return &steadyScreens()[static_cast<size_t>(n) * SCREEN_SIZE]; }

// The floor of a frame that sends bytes: copying that many bytes, frame by frame, from a buffer
// as large as the largest frame into another (what writing them to the terminal at least costs).
void copyFloor(benchmark::State& state, const std::vector<size_t>& sizes) {
    const size_t largest = *std::max_element(sizes.begin(), sizes.end());
    std::vector<char> from(largest, 7), to(largest);
    size_t bytes = 0;
    size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(from.data());
        std::memcpy(to.data(), from.data(), sizes[n]);
        benchmark::DoNotOptimize(to.data());
        bytes += sizes[n];
        n = (n + 1) % sizes.size();
    }
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// Half blocks for a 160 x 50 terminal in 24-bit colour, every change sent (the pacing while the
// terminal keeps up), or with the byte budget (while it lags); the counter is the bytes a frame takes.
void benchmarkTerminalFrame(benchmark::State& state, bool budget) {
    steadyScreens();
    FrameEncoder encoder;
    encoder.resize(COLUMNS, ROWS, ColourMode::TrueColour);
    if (budget) encoder.setByteBudget(static_cast<size_t>(PICTURE_BYTES_PER_CELL * COLUMNS * ROWS));
    encoder.encode(screen(0), vgaDac);  // the first frame paints every cell
    size_t bytes = 0;
    int n = 1;
    for (auto _ : state) {
        bytes += encoder.encode(screen(n), vgaDac);
        n = (n + 1) % TERMINAL_FRAMES;
    }
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// The sizes the half blocks' frames take with every change sent, for their floor.
void benchmarkTerminalFrameFloor(benchmark::State& state) {
    FrameEncoder encoder;
    encoder.resize(COLUMNS, ROWS, ColourMode::TrueColour);
    encoder.encode(screen(0), vgaDac);
    std::vector<size_t> sizes;
    for (int n = 1; n < TERMINAL_FRAMES; ++n) sizes.push_back(encoder.encode(screen(n), vgaDac));
    copyFloor(state, sizes);
}

// What a terminal image frame sends: its escape sequences, and for kitty through shared memory
// the picture's bytes too, which the terminal reads from there.
size_t sentBytes(const ImageEncoder& encoder, size_t size) {
    if (size == 0 || !encoder.sharedMemory()) return size;
    return size + static_cast<size_t>(encoder.layout().width) * static_cast<size_t>(encoder.layout().height) * 3;
}

// The same screens as images for a 160 x 50 terminal: kitty graphics on 9 x 21 cells (1400 x 1050,
// deflated in the escape sequences, or through shared memory) and sixels on 6 x 13 cells above the
// last row (849 x 637, the part that changed). The shared-memory names are unlinked as a
// terminal would. The counter is the bytes a frame sends.
void benchmarkTerminalImage(benchmark::State& state, PictureProtocol protocol, int cellWidth, int cellHeight,
                            bool shared) {
    steadyScreens();
    ImageEncoder encoder;
    encoder.useSharedMemory(shared);
    encoder.resize(protocol, COLUMNS, ROWS, cellWidth, cellHeight);
    if (encoder.sharedMemory() != shared) {
        state.SkipWithError("no shared memory");
        return;
    }
    encoder.encode(screen(0), vgaDac);
    auto unlinkName = [&](size_t size) {
        if (!size || !shared) return;
        const std::string text(encoder.data(), size);
        const size_t semicolon = text.rfind(';');
        std::string name;
        uint32_t v = 0;
        int bits = 0;
        static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (size_t i = semicolon + 1; i < text.size() && digits.find(text[i]) != std::string::npos; ++i) {
            v = v << 6 | static_cast<uint32_t>(digits.find(text[i]));
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                name += static_cast<char>(v >> bits & 0xFF);
            }
        }
        shm_unlink(name.c_str());
    };
    unlinkName(encoder.size());
    size_t bytes = 0;
    int n = 1;
    for (auto _ : state) {
        const size_t size = encoder.encode(screen(n), vgaDac);
        bytes += sentBytes(encoder, size);
        state.PauseTiming();
        unlinkName(size);
        state.ResumeTiming();
        n = (n + 1) % TERMINAL_FRAMES;
    }
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// The sizes of those frames' bytes, for their floor.
void benchmarkTerminalImageFloor(benchmark::State& state, PictureProtocol protocol, int cellWidth, int cellHeight,
                                 bool shared) {
    ImageEncoder encoder;
    encoder.useSharedMemory(false);
    encoder.resize(protocol, COLUMNS, ROWS, cellWidth, cellHeight);
    encoder.encode(screen(0), vgaDac);
    std::vector<size_t> sizes;
    const size_t picture = static_cast<size_t>(encoder.layout().width) * static_cast<size_t>(encoder.layout().height) * 3;
    for (int n = 1; n < TERMINAL_FRAMES; ++n) {
        const size_t size = encoder.encode(screen(n), vgaDac);
        // Through shared memory a frame is the picture and about a hundred bytes of escape sequence.
        sizes.push_back(shared ? picture + 120 : size);
    }
    copyFloor(state, sizes);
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

// The page's picture step for an area of height * 4 / 3 x height blocks (the same code the page
// runs, built natively): each of the screens in turn, painted where it differs from the one
// before. The counter is the bytes of the changed part, which the page puts on its canvas.
void benchmarkPagePicture(benchmark::State& state, int height) {
    std::vector<uint8_t> screens = steadyScreens(PAGE_FRAMES);
    PagePicture picture;
    picture.paint(0x13, screens.data(), textPage, vgaDac, height * 4 / 3, height);
    double bytes = 0;
    int n = 1;
    for (auto _ : state) {
        PixelRect part = picture.paint(0x13, &screens[static_cast<size_t>(n) * SCREEN_SIZE], textPage, vgaDac,
                                       height * 4 / 3, height);
        bytes += 4.0 * part.width * part.height;
        benchmark::DoNotOptimize(picture.pixels());
        benchmark::ClobberMemory();
        n = (n + 1) % PAGE_FRAMES;
    }
    state.counters["bytes"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
}

// The step's floor: copying the bytes it hands the browser, the changed part of each picture row
// by row (as the browser takes them from the program's memory), and nothing else.
void benchmarkPagePictureFloor(benchmark::State& state, int height) {
    std::vector<uint8_t> screens = steadyScreens(PAGE_FRAMES);
    PagePicture picture;
    std::vector<PixelRect> parts(PAGE_FRAMES);
    for (int n = 0; n < PAGE_FRAMES; ++n)
        parts[static_cast<size_t>(n)] = picture.paint(0x13, &screens[static_cast<size_t>(n) * SCREEN_SIZE], textPage,
                                                      vgaDac, height * 4 / 3, height);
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
    // 1280 x 960 CSS pixels at a device pixel ratio of 1 or 2 (in blocks of 2 x 2), and at 1.5.
    for (int height : {960, 1440}) {
        std::string name = "pagePicture/" + std::to_string(height * 4 / 3) + "x" + std::to_string(height);
        benchmark::RegisterBenchmark(name.c_str(), benchmarkPagePicture, height);
        benchmark::RegisterBenchmark((name + "/floor").c_str(), benchmarkPagePictureFloor, height);
    }
#ifdef EMBERFLOW_BENCH_TERMINAL
    benchmark::RegisterBenchmark("terminalFrame", benchmarkTerminalFrame, false);
    benchmark::RegisterBenchmark("terminalFrame/floor", benchmarkTerminalFrameFloor);
    benchmark::RegisterBenchmark("terminalFrame/budget", benchmarkTerminalFrame, true);
    benchmark::RegisterBenchmark("terminalKittyFrame", benchmarkTerminalImage, PictureProtocol::Kitty, 9, 21, true);
    benchmark::RegisterBenchmark("terminalKittyFrame/floor", benchmarkTerminalImageFloor, PictureProtocol::Kitty, 9,
                                 21, true);
    benchmark::RegisterBenchmark("terminalKittyFrame/remote", benchmarkTerminalImage, PictureProtocol::Kitty, 9, 21,
                                 false);
    benchmark::RegisterBenchmark("terminalKittyFrame/remote/floor", benchmarkTerminalImageFloor,
                                 PictureProtocol::Kitty, 9, 21, false);
    benchmark::RegisterBenchmark("terminalSixelFrame", benchmarkTerminalImage, PictureProtocol::Sixel, 6, 13, false);
    benchmark::RegisterBenchmark("terminalSixelFrame/floor", benchmarkTerminalImageFloor, PictureProtocol::Sixel, 6,
                                 13, false);
#endif
#ifdef EMBERFLOW_BENCH_WINDOW
    benchmark::RegisterBenchmark("rgbFrame", benchmarkRgbFrame);
    benchmark::RegisterBenchmark("rgbFrame/wholePicture", benchmarkWholePicture);
#endif
}
