// emberflow-record's PNG frames, GIF and video, decoded back by libpng, giflib and ffmpeg and
// compared with the frames and exit screen they must show; its errors and its progress line.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sched.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "driver/demo.h"
#include "fire/palette.h"
#include "platform/common/program_files.h"
#include "platform/common/rgb.h"
#include "platform/common/text_screen.h"
#include "support/png_pictures.h"
#include "support/png_reader.h"
#include "support/process.h"
#include "support/scratch.h"
#include "vga/host.h"
#include "vga/vga.h"

namespace {

namespace fs = std::filesystem;

using Palette = std::array<uint32_t, 256>;

Outcome record(const fs::path& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {EMBERFLOW_RECORDER, "--image", EMBERFLOW_TEST_IMAGE});
    return runProgram(args, folder);
}

std::string path(const fs::path& p) { return p.string(); }

// The colours the pictures must have: the fire palette, and the text mode's with entry 7 at grey.
Palette firePalette() {
    Palette p{};
    for (int i = 0; i < 256; ++i)
        p[static_cast<size_t>(i)] = uint32_t{dacTo8(redRamp[static_cast<size_t>(i)])} << 16 |
                                    uint32_t{dacTo8(greenRamp[static_cast<size_t>(i)])} << 8 |
                                    dacTo8(static_cast<uint8_t>(2 * blueRamp[static_cast<size_t>(i)]));
    return p;
}

Palette textPalette(int grey) {
    uint8_t dac[256][3];
    defaultPalette(dac);
    dac[7][0] = dac[7][1] = dac[7][2] = static_cast<uint8_t>(grey);
    Palette p{};
    dacToRgb(dac, p.data());
    return p;
}

// The exit screen: an empty page but for the credit line on row 12, drawn with the font.
const std::vector<uint8_t>& exitPixels() {
    static std::vector<uint8_t> pixels = [] {
        uint8_t page[TEXT_PAGE_SIZE];
        for (int i = 0; i < TEXT_PAGE_SIZE; i += 2) {
            page[i] = ' ';
            page[i + 1] = 7;
        }
        for (int c = 0; c < 64; ++c) page[(12 * 80 + c) * 2] = static_cast<uint8_t>(CREDIT_LINE[c]);
        std::vector<uint8_t> out(TEXT_SCREEN_WIDTH * TEXT_SCREEN_HEIGHT);
        drawTextScreen(page, out.data());
        return out;
    }();
    return pixels;
}

// What a run showed, picture by picture: its frames from --raw, then the fade steps.
struct Shown {
    std::string raw;
    int frames = 0, exitSteps = 0;
    int pictures() const { return frames + exitSteps; }
    // Picture k (from 0) on a width x height 4:3 canvas, as 0xRRGGBB: each canvas pixel shows the
    // source pixel under its top-left corner.
    std::vector<uint32_t> canvas(int k, int width, int height) const {
        static const Palette fire = firePalette();
        std::vector<uint32_t> out(static_cast<size_t>(width) * height);
        bool text = k >= frames;
        Palette palette = text ? textPalette(2 * (k - frames)) : fire;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t index =
                    text ? exitPixels()[static_cast<size_t>(y * 400 / height) * 720 + x * 720 / width]
                         : static_cast<uint8_t>(raw[static_cast<size_t>(k) * 64000 +
                                                    static_cast<size_t>(y * 200 / height) * 320 + x * 320 / width]);
                out[static_cast<size_t>(y) * width + x] = palette[index];
            }
        return out;
    }
};

// --- PNG ---

// A PNG read back by libpng; failing to read it fails the test.
DecodedPng readIndexedPng(const fs::path& file) {
    DecodedPng png;
    std::string problem;
    EXPECT_TRUE(readPng(file.string(), png, problem)) << problem;
    return png;
}

// Its palette as 0xRRGGBB colours.
Palette coloursOf(const DecodedPng& png) {
    Palette p{};
    for (size_t i = 0; i < 256 && 3 * i + 2 < png.palette.size(); ++i)
        p[i] = uint32_t{png.palette[3 * i]} << 16 | uint32_t{png.palette[3 * i + 1]} << 8 | png.palette[3 * i + 2];
    return p;
}

std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RecordPng, EachFrameIsTheScreenWithTheFirePaletteAndAspect) {
    fs::path folder = scratch("png-frames");
    Outcome run = record(folder, {"--frames", "12", "--raw", path(folder / "raw"), "--png", path(folder / "png")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string raw = readFile(folder / "raw");
    ASSERT_EQ(raw.size(), 12u * 64000);
    std::vector<std::string> expectedNames;
    for (int f = 1; f <= 12; ++f)
        expectedNames.push_back((f < 10 ? "frame-00000" : "frame-0000") + std::to_string(f) + ".png");
    EXPECT_EQ(listing(folder / "png"), expectedNames);
    const Palette fire = firePalette();
    for (int f = 1; f <= 12; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        DecodedPng png = readIndexedPng(folder / "png" / expectedNames[static_cast<size_t>(f - 1)]);
        EXPECT_EQ(png.width, 320);
        EXPECT_EQ(png.height, 200);
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.bitDepth, 8);
        EXPECT_EQ(png.unit, PNG_RESOLUTION_UNKNOWN);
        EXPECT_EQ(png.pixelsPerUnitX, 6u);  // pixels 1.2 times as tall as wide: the 4:3 screen
        EXPECT_EQ(png.pixelsPerUnitY, 5u);
        ASSERT_EQ(png.palette.size(), 256u * 3);
        EXPECT_EQ(coloursOf(png), fire);
        EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), raw.begin() + (f - 1) * 64000,
                               [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
    }
    // Known pixels: the margins are colour 0, and the fire has begun by frame 12.
    DecodedPng last = readIndexedPng(folder / "png" / "frame-000012.png");
    EXPECT_EQ(last.pixels[0], 0);
    EXPECT_EQ(last.pixels[199 * 320 + 319], 0);
    EXPECT_GT(*std::max_element(last.pixels.begin(), last.pixels.end()), 100);
}

TEST(RecordPng, EveryAndFromChooseTheFrames) {
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{"--frames", "23", "--every", "5"},
         {"frame-000005.png", "frame-000010.png", "frame-000015.png", "frame-000020.png"}},
        {{"--frames", "12", "--from", "10"}, {"frame-000010.png", "frame-000011.png", "frame-000012.png"}},
        {{"--frames", "30", "--from", "11", "--every", "10"}, {"frame-000020.png", "frame-000030.png"}},
        {{"--frames", "20", "--from", "11", "--every", "20"}, {"frame-000020.png"}},
    };
    for (const Case& c : cases) {
        fs::path folder = scratch("png-every");
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--png", path(folder / "png")});
        Outcome run = record(folder, args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(listing(folder / "png"), c.names);
    }
}

TEST(RecordPng, ExitScreenFadesInTwentySteps) {
    fs::path folder = scratch("png-exit");
    // The run-out starts at frame 1, so 100 frames run, none a multiple of 1000.
    Outcome run =
        record(folder, {"--frames", "1000", "--key", "1:27", "--png", path(folder / "png"), "--every", "1000"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> names;
    for (int s = 1; s <= 20; ++s) names.push_back((s < 10 ? "exit-0" : "exit-") + std::to_string(s) + ".png");
    ASSERT_EQ(listing(folder / "png"), names);
    for (int s = 1; s <= 20; ++s) {
        SCOPED_TRACE("fade step " + std::to_string(s));
        DecodedPng png = readIndexedPng(folder / "png" / names[static_cast<size_t>(s - 1)]);
        EXPECT_EQ(png.width, 720);
        EXPECT_EQ(png.height, 400);
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.pixelsPerUnitX, 27u);  // 720 x 400 shown at 4:3: pixels 1.35 times as tall as wide
        EXPECT_EQ(png.pixelsPerUnitY, 20u);
        EXPECT_EQ(coloursOf(png), textPalette(2 * (s - 1)));
        EXPECT_EQ(png.pixels, exitPixels());
    }
    // The credit line is drawn in entry 7, which ends at grey 38 (154 of 255); the rest is black.
    DecodedPng last = readIndexedPng(folder / "png" / "exit-20.png");
    size_t lit = std::count(last.pixels.begin() + 12 * 16 * 720, last.pixels.begin() + 13 * 16 * 720, 7);
    EXPECT_GT(lit, 500u);
    EXPECT_EQ(coloursOf(last)[7], 0x9A9A9Au);
    EXPECT_EQ(last.pixels[0], 0);
}

TEST(RecordFiles, RawAndTraceAreMadeAnewEachRun) {
    struct Case {
        const char* option;
        size_t size;  // of three frames
    };
    for (Case c : {Case{"--raw", 3 * 64000}, Case{"--trace", 3 * (64 + 5)}}) {
        SCOPED_TRACE(c.option);
        fs::path folder = scratch("anew");
        writeFile(folder / "out", std::string(500000, 'x'));
        Outcome run = record(folder, {"--frames", "3", c.option, path(folder / "out")});
        ASSERT_EQ(run.status, 0) << run.err;
        // The old file was longer than the new one.
        EXPECT_EQ(readFile(folder / "out").size(), c.size);
    }
}

// The trace is hashed on several threads where the processors allow; it is the same on one.
TEST(RecordFiles, TheTraceIsTheSameOnOneTwoOrAllProcessors) {
    std::optional<std::string> taskset = findProgramOnPath("taskset");
    ASSERT_TRUE(taskset) << "taskset (Debian package util-linux) is needed";
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cpus;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &allowed)) cpus.push_back(i);
    fs::path folder = scratch("trace-processors");
    // A key ends the run, so the trace holds the fade's lines too.
    std::vector<std::string> args = {EMBERFLOW_RECORDER, "--image", EMBERFLOW_TEST_IMAGE, "--frames", "1000", "--key",
                                     "200:27",           "--trace"};
    args.push_back(path(folder / "all.txt"));
    Outcome all = runProgram(args, folder);
    ASSERT_EQ(all.status, 0) << all.err;
    std::string expected = readFile(folder / "all.txt");
    EXPECT_EQ(lineCount(expected), 299 + 20);
    std::vector<std::string> lists = {std::to_string(cpus[0])};
    if (cpus.size() >= 2) lists.push_back(std::to_string(cpus[0]) + ',' + std::to_string(cpus[1]));
    for (const std::string& list : lists) {
        SCOPED_TRACE("processors " + list);
        std::vector<std::string> pinned = {*taskset, "-c", list};
        pinned.insert(pinned.end(), args.begin(), args.end() - 1);
        pinned.push_back(path(folder / "pinned.txt"));
        Outcome run = runProgram(pinned, folder);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readFile(folder / "pinned.txt"), expected);
    }
}

TEST(RecordFiles, ADashIsStandardOutputAndTheDemosTextGoesToStandardError) {
    for (const char* option : {"--trace", "--raw"}) {
        SCOPED_TRACE(option);
        fs::path folder = scratch("standard-output");
        // A key ends the run, so the demo writes its exit screen's text.
        std::vector<std::string> args = {"--frames", "1000", "--key", "200:27", option};
        std::vector<std::string> toFile = args, toDash = args;
        toFile.push_back(path(folder / "file"));
        toDash.push_back("-");
        Outcome file = record(folder, toFile);
        Outcome dash = record(folder, toDash);
        ASSERT_EQ(file.status, 0) << file.err;
        ASSERT_EQ(dash.status, 0) << dash.err;
        EXPECT_FALSE(fs::exists(folder / "-"));
        EXPECT_EQ(dash.out.size(), readFile(folder / "file").size());
        EXPECT_TRUE(dash.out == readFile(folder / "file")) << "standard output differs from the file";
        // The credit line goes where the recording does not.
        EXPECT_NE(file.out.find(CREDIT_LINE), std::string::npos) << file.out;
        EXPECT_EQ(file.err, "");
        EXPECT_NE(dash.err.find(CREDIT_LINE), std::string::npos) << dash.err;
    }
}

TEST(RecordFiles, APictureGivenAsTheImageRunsAsTheFireDatEmberflowImageMakesOfIt) {
    // A wide picture, a dark ring with shades on a light ground, and its colours for the PNG in colour.
    const int width = 61, height = 29;
    std::vector<uint8_t> grey, rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int d = (x - 30) * (x - 30) + 4 * (y - 14) * (y - 14);
            bool ring = d > 150 && d < 500;
            grey.push_back(static_cast<uint8_t>(ring ? 10 + x : 180 + y * 2));
            rgba.insert(rgba.end(), {static_cast<uint8_t>(ring ? 90 : 250), static_cast<uint8_t>(ring ? 20 + x : 200),
                                     static_cast<uint8_t>(y * 8), static_cast<uint8_t>(ring ? 255 : 128 + y)});
        }
    std::string pgm = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    pgm.append(grey.begin(), grey.end());
    std::string plain = "P2\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (uint8_t v : grey) plain += std::to_string(v) + "\n";
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"ring.png", encodePng(width, height, PNG_FORMAT_GRAY, grey)},
        {"ring-colour.png", encodePng(width, height, PNG_FORMAT_RGBA, rgba)},
        {"ring.pgm", pgm},
        {"ring-plain.pgm", plain},
    };
    fs::path folder = scratch("picture-as-image");
    Outcome zeros;
    {
        writeFile(folder / "zeros.dat", std::string(FIELD_SIZE, '\0'));
        zeros =
            runProgram({EMBERFLOW_RECORDER, "--image", path(folder / "zeros.dat"), "--frames", "250", "--trace", "-"},
                       path(folder));
        ASSERT_EQ(zeros.status, 0) << zeros.err;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path picture = folder / c.name, image = folder / (std::string(c.name) + ".dat");
        writeFile(picture, c.file);
        Outcome made = runProgram({EMBERFLOW_IMAGE_TOOL, path(picture), path(image)}, path(folder));
        ASSERT_EQ(made.status, 0) << made.err;
        auto trace = [&folder](const fs::path& given) {
            return runProgram({EMBERFLOW_RECORDER, "--image", path(given), "--frames", "250", "--trace", "-"},
                              path(folder));
        };
        Outcome fromPicture = trace(picture), fromImage = trace(image);
        EXPECT_EQ(fromPicture.status, 0) << fromPicture.err;
        EXPECT_EQ(fromPicture.err, "");
        EXPECT_EQ(lineCount(fromPicture.out), 250);
        EXPECT_EQ(fromPicture.out, fromImage.out);
        EXPECT_NE(fromPicture.out, zeros.out) << "the picture does not show in the fire";
    }
}

// --- GIF ---

struct DecodedGif {
    int width = 0, height = 0, frames = 0;
    bool loops = false;
    std::vector<int> delays;
    std::vector<std::vector<uint32_t>> canvases;  // what each frame leaves on the screen
    std::vector<bool> localMap;
};

DecodedGif readGif(const fs::path& file) {
    DecodedGif out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    if (!gif) {
        ADD_FAILURE() << "giflib cannot open " << file << ": " << GifErrorString(error);
        return out;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "giflib cannot read " << file << ": " << GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return out;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    out.frames = gif->ImageCount;
    std::vector<uint32_t> canvas(static_cast<size_t>(out.width) * out.height, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0)
                out.loops = true;
        }
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        out.delays.push_back(control.DelayTime);
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        out.localMap.push_back(image.ImageDesc.ColorMap != nullptr);
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                int index = image.RasterBits[y * d.Width + x];
                if (index == control.TransparentColor) continue;
                const GifColorType& c = map->Colors[index];
                canvas[static_cast<size_t>(d.Top + y) * out.width + d.Left + x] =
                    uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
            }
        out.canvases.push_back(canvas);
    }
    DGifCloseFile(gif, &error);
    return out;
}

// The time of picture k and of GIF frame n, in units of 1 / (125875 x 50) s: the display shows
// 125875/1796 pictures a second and the GIF 50 frames.
int64_t pictureTime(int k) { return int64_t{k} * 1796 * 50; }
int64_t gifFrameTime(int n) { return int64_t{n} * 125875; }
constexpr int64_t GIF_FRAME = 125875;  // 62937 and a half, half a frame: distances are whole

// Checks that the GIF follows the display's clock and returns the picture each frame shows. Every
// frame but the last shows a picture from within half a GIF frame of its own time, the nearest one
// that it equals; the last frame shows the run's last picture, within a GIF frame of its time.
std::vector<int> expectGifFollowsTheClock(const DecodedGif& gif, const Shown& run) {
    std::vector<int> shown;
    int pictures = run.pictures();
    for (int n = 0; n < gif.frames; ++n) {
        bool last = n == gif.frames - 1;
        int64_t reach = last ? GIF_FRAME : GIF_FRAME / 2;
        int best = -1;
        int64_t bestDistance = 0;
        for (int k = last ? pictures - 1 : 0; k < pictures; ++k) {
            int64_t distance = std::abs(pictureTime(k) - gifFrameTime(n));
            if (distance > reach) continue;
            if (best >= 0 && distance >= bestDistance) continue;
            if (run.canvas(k, gif.width, gif.height) != gif.canvases[static_cast<size_t>(n)]) continue;
            best = k;
            bestDistance = distance;
        }
        EXPECT_GE(best, 0) << "GIF frame " << n
                           << (last ? " is not the run's last picture, or is too far from it"
                                    : " shows no picture from within half a GIF frame");
        shown.push_back(best);
    }
    return shown;
}

TEST(RecordGif, ShowsTheNearestPictureFiftyTimesASecondThroughTheExitFade) {
    fs::path folder = scratch("gif-exit");
    // A key at frame 30: 129 frames, then the 20 fade steps; the GIF starts with frame 5.
    Outcome run = record(folder, {"--frames", "1000", "--key", "30:27", "--raw", path(folder / "raw"), "--from", "5",
                                  "--gif", path(folder / "run.gif")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Shown shown{readFile(folder / "raw").substr(4 * 64000), 125, 20};
    ASSERT_EQ(shown.raw.size(), 125u * 64000);
    DecodedGif gif = readGif(folder / "run.gif");
    EXPECT_EQ(gif.width, 640);  // the default scale, 2
    EXPECT_EQ(gif.height, 480);
    EXPECT_TRUE(gif.loops);
    std::vector<int> pictures = expectGifFollowsTheClock(gif, shown);
    ASSERT_EQ(gif.delays.size(), pictures.size());
    for (size_t i = 0; i + 1 < gif.delays.size(); ++i) EXPECT_EQ(gif.delays[i], 2) << "frame " << i;
    // The credit stays two seconds before the loop begins again.
    EXPECT_EQ(gif.delays.back(), 200);
    // The fire frames use the global colour map; the text screen's palette differs from it.
    for (size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(gif.localMap[i], pictures[i] >= 125) << "frame " << i;
}

TEST(RecordGif, ScaleSetsTheSizeAndARunWithoutExitEndsPlainly) {
    struct Case {
        int scale, frames;
    };
    for (Case c : {Case{1, 40}, Case{3, 9}}) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        fs::path folder = scratch("gif-scale");
        Outcome run = record(folder, {"--frames", std::to_string(c.frames), "--raw", path(folder / "raw"), "--gif",
                                      path(folder / "run.gif"), "--scale", std::to_string(c.scale)});
        ASSERT_EQ(run.status, 0) << run.err;
        Shown shown{readFile(folder / "raw"), c.frames, 0};
        DecodedGif gif = readGif(folder / "run.gif");
        EXPECT_EQ(gif.width, 320 * c.scale);
        EXPECT_EQ(gif.height, 240 * c.scale);
        expectGifFollowsTheClock(gif, shown);
        EXPECT_EQ(gif.delays.back(), 2);
    }
}

// --- video ---

std::string probe(const fs::path& file, const std::string& entries) {
    std::optional<std::string> ffprobe = findProgramOnPath("ffprobe");
    EXPECT_TRUE(ffprobe) << "ffprobe (Debian package ffmpeg) is needed to check videos";
    Outcome run = runProgram({ffprobe.value_or("ffprobe"), "-v", "error", "-count_frames", "-select_streams", "v:0",
                              "-show_entries", entries, "-of", "default=noprint_wrappers=1", path(file)},
                             file.parent_path());
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

// Frame `index` of the video as 8-bit RGB.
std::vector<uint8_t> videoFrame(const fs::path& file, int index, int width, int height) {
    fs::path out = file.parent_path() / "frame.rgb";
    Outcome run = runProgram({findProgramOnPath("ffmpeg").value_or("ffmpeg"), "-v", "error", "-y", "-i", path(file),
                              "-vf", "select=eq(n\\," + std::to_string(index) + ")", "-frames:v", "1", "-f", "rawvideo",
                              "-pix_fmt", "rgb24", path(out)},
                             file.parent_path());
    EXPECT_EQ(run.status, 0) << run.err;
    std::string bytes = readFile(out);
    EXPECT_EQ(bytes.size(), static_cast<size_t>(width) * height * 3);
    return {bytes.begin(), bytes.end()};
}

// The mean difference per colour component between a decoded frame and the picture it must show.
double meanError(const std::vector<uint8_t>& frame, const Shown& run, int k, int width, int height) {
    std::vector<uint32_t> expected = run.canvas(k, width, height);
    double sum = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        uint32_t c = expected[i];
        const uint8_t* p = frame.data() + i * 3;
        sum += std::abs(p[0] - static_cast<int>(c >> 16 & 255)) + std::abs(p[1] - static_cast<int>(c >> 8 & 255)) +
               std::abs(p[2] - static_cast<int>(c & 255));
    }
    return sum / (3.0 * static_cast<double>(expected.size()));
}

TEST(RecordVideo, IsH264AtTheDemosRateWithEveryPicture) {
    fs::path folder = scratch("video");
    // A key at frame 250: 349 frames, the fire in full flame from about frame 100, then the fade.
    Outcome run = record(folder, {"--frames", "1000", "--key", "250:27", "--raw", path(folder / "raw"), "--video",
                                  path(folder / "run.mp4"), "--scale", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(probe(folder / "run.mp4",
                    "stream=codec_name,profile,pix_fmt,width,height,r_frame_rate,nb_read_frames,color_space"),
              "codec_name=h264\nprofile=High\nwidth=320\nheight=240\npix_fmt=yuv420p\ncolor_space=bt709\n"
              "r_frame_rate=125875/1796\nnb_read_frames=508\n");
    Shown shown{readFile(folder / "raw"), 349, 20};
    // Lossy, but each decoded frame is close to its own picture and far from one 40 pictures on.
    // The last picture, the credit, stays on for 2 seconds: 140 frames in all, to frame 507.
    for (int k : {0, 150, 250, 348, 368, 507}) {
        SCOPED_TRACE("video frame " + std::to_string(k));
        std::vector<uint8_t> frame = videoFrame(folder / "run.mp4", k, 320, 240);
        if (frame.size() != 320u * 240 * 3) continue;
        double own = meanError(frame, shown, std::min(k, shown.pictures() - 1), 320, 240);
        EXPECT_LT(own, 4.0);
        if (k == 150 || k == 250) {
            EXPECT_GT(meanError(frame, shown, k + 40, 320, 240), 2 * own);
        }
        // The margin is black.
        EXPECT_LE(frame[0] + frame[1] + frame[2], 6);
    }
}

TEST(RecordVideo, ContainerAndCodecFollowTheNameAndNamesAreNotOptions) {
    struct Case {
        const char* name;
        const char* probed;  // codec, container, and the brand MP4 and QuickTime files carry
    };
    const std::string MP4 = "codec_name=h264\nformat_name=mov,mp4,m4a,3gp,3g2,mj2\nTAG:major_brand=isom\n";
    const Case cases[] = {
        {"run.mp4", MP4.c_str()},
        {"run.mkv", "codec_name=h264\nformat_name=matroska,webm\n"},
        {"run.MOV", "codec_name=h264\nformat_name=mov,mp4,m4a,3gp,3g2,mj2\nTAG:major_brand=qt  \n"},
        {"run.webm", "codec_name=vp9\nformat_name=matroska,webm\n"},
        // Spaces, shell characters and a leading dash reach ffmpeg as one file name.
        {"-y run; $(echo x) -f null |.mp4", MP4.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = scratch("video-names");
        Outcome run = record(folder, {"--frames", "5", "--video", path(folder / c.name), "--scale", "1"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(listing(folder), std::vector<std::string>{c.name});
        EXPECT_EQ(probe(folder / c.name, "format=format_name:format_tags=major_brand:stream=codec_name"), c.probed);
        EXPECT_EQ(probe(folder / c.name, "stream=nb_read_frames"), "nb_read_frames=5\n");
    }
}

TEST(RecordVideo, WithoutFfmpegSaysSoBeforeAnyFrame) {
    fs::path folder = scratch("video-no-ffmpeg");
    fs::create_directory(folder / "empty");
    std::vector<std::string> args = {EMBERFLOW_RECORDER,         "--image", EMBERFLOW_TEST_IMAGE,    "--trace",
                                     path(folder / "trace.txt"), "--video", path(folder / "run.mp4")};
    Outcome run = runProgram(args, folder, {"PATH=" + path(folder / "empty")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "emberflow-record: --video needs ffmpeg, which is not installed (Debian package ffmpeg)\n");
    EXPECT_EQ(readFile(folder / "trace.txt"), "");
    EXPECT_FALSE(fs::exists(folder / "run.mp4"));
}

// --- errors, the missing image, the command line, the progress line ---

TEST(RecordErrors, UnwritableOutputsEndTheRunBeforeTheFirstFrame) {
    struct Case {
        const char* option;
        const char* target;  // in the test's folder
        const char* reason;
    };
    const Case cases[] = {
        {"--png", "missing/frames", "cannot make the folder %: No such file or directory"},
        {"--png", "plain-file", "cannot write PNG frames into %: it is not a folder"},
        {"--gif", "missing/run.gif", "cannot write %: No such file or directory"},
        {"--gif", "", "cannot write %: Is a directory"},
        {"--video", "missing/run.mp4", "cannot write %: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.target);
        fs::path folder = scratch("errors-early");
        writeFile(folder / "plain-file", "x");
        std::string target = path(folder / c.target);
        Outcome run = record(folder, {"--trace", path(folder / "trace.txt"), c.option, target});
        std::string reason = c.reason;
        reason.replace(reason.find('%'), 1, target);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "emberflow-record: " + reason + "\n");
        EXPECT_EQ(readFile(folder / "trace.txt"), "") << "a frame ran";
    }
}

TEST(RecordErrors, AWriteThatFailsMidRunStopsItWithOneMessage) {
    fs::path folder = scratch("errors-late");
    Outcome gif = record(folder, {"--frames", "700", "--trace", path(folder / "trace.txt"), "--gif", "/dev/full"});
    EXPECT_EQ(gif.status, 1);
    EXPECT_EQ(gif.err, "emberflow-record: cannot write /dev/full: Write failed (disk full?)\n");
    // The GIF's first frames are nearly black and fit in the C library's buffer; the run stops at
    // the first write that fails.
    EXPECT_LT(lineCount(readFile(folder / "trace.txt")), 50) << "the run went on";

    fs::create_symlink("/dev/full", folder / "full.mp4");
    Outcome video = record(folder, {"--frames", "20", "--video", path(folder / "full.mp4"), "--scale", "1"});
    EXPECT_EQ(video.status, 1);
    EXPECT_EQ(video.err.rfind("emberflow-record: ffmpeg ", 0), 0u) << video.err;
    EXPECT_NE(video.err.find("full.mp4"), std::string::npos) << video.err;
    EXPECT_EQ(lineCount(video.err), 1) << video.err;
}

TEST(RecordErrors, BadOptionsAreNamedInOneLineWithStatusTwo) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--every", "5"}, "--every goes with --png"},
        {{"--png", "p", "--every", "0"}, "--every takes a whole number from 1 to 1000000000, not '0'"},
        {{"--scale", "2"}, "--scale goes with --gif or --video"},
        {{"--gif", "g.gif", "--scale", "9"}, "--scale takes a whole number from 1 to 8, not '9'"},
        {{"--from", "3"}, "--from goes with --png, --gif or --video"},
        {{"--gif", "g.gif", "--from", "0"}, "--from takes a frame number from 1 to 1000000000, not '0'"},
        {{"--video"}, "--video needs a value"},
        {{"--gif", ""}, "--gif needs a non-empty path"},
        // The video's container comes from its name.
        {{"--video", "r.avi"}, "--video takes a name ending in .mp4, .mkv, .mov (H.264) or .webm (VP9), not 'r.avi'"},
        {{"--video", "run"}, "--video takes a name ending in .mp4, .mkv, .mov (H.264) or .webm (VP9), not 'run'"},
        {{"--video", ".mp4"}, "--video takes a name ending in .mp4, .mkv, .mov (H.264) or .webm (VP9), not '.mp4'"},
        // Outputs that no frame would reach.
        {{"--frames", "10", "--from", "20", "--gif", "x.gif"},
         "--gif would be empty: its first frame, 20, is after --frames 10"},
        {{"--frames", "10", "--from", "11", "--video", "x.mp4"},
         "--video would be empty: its first frame, 11, is after --frames 10"},
        {{"--frames", "3", "--png", "p", "--every", "4"},
         "--png would be empty: its first frame, 4, is after --frames 3"},
        {{"--frames", "25", "--png", "p", "--every", "10", "--from", "21"},
         "--png would be empty: its first frame, 30, is after --frames 25"},
        {{"--frames", "0", "--trace", "t"}, "--trace would be empty: its first frame, 1, is after --frames 0"},
        {{"--frames", "0", "--raw", "r"}, "--raw would be empty: its first frame, 1, is after --frames 0"},
        // Standard output takes one stream of bytes, and only those two.
        {{"--trace", "-", "--raw", "-"}, "--trace and --raw cannot both go to standard output"},
        {{"--gif", "-"}, "--gif cannot go to standard output; only --trace and --raw can"},
        {{"--video", "-"}, "--video cannot go to standard output; only --trace and --raw can"},
    };
    fs::path folder = scratch("usage");
    for (const auto& [args, problem] : cases) {
        SCOPED_TRACE(problem);
        Outcome run = record(folder, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "emberflow-record: " + problem + "\ntry 'emberflow-record --help'\n");
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

// Runs the recorder with standard output on a pseudo-terminal and standard error there too or
// in a file; returns what reached the terminal and the file. The progress line is asked to show
// from the first frame, so that it does not take a run of over a second.
std::pair<std::string, std::string> runOnTerminal(const std::vector<std::string>& args, bool stderrOnTerminal,
                                                  const fs::path& folder) {
    Launch launch;
    launch.args = args;
    launch.folder = folder.string();
    launch.columns = 80;
    launch.rows = 24;
    launch.errorsOnTerminal = stderrOnTerminal;
    launch.environment = {"EMBERFLOW_PROGRESS_AFTER_MS=0"};
    Process process(launch);
    std::string seen;
    char buffer[4096];
    ssize_t n;
    while ((n = read(process.terminal(), buffer, sizeof buffer)) > 0) seen.append(buffer, static_cast<size_t>(n));
    EXPECT_TRUE(process.waitForExit(-1) && process.status() == 0) << seen;
    return {seen, stderrOnTerminal ? std::string() : process.errors()};
}

TEST(RecordProgress, ARunShowsItsProgressOnlyOnATerminal) {
    fs::path folder = scratch("progress");
    std::vector<std::string> args = {EMBERFLOW_RECORDER, "--image",  EMBERFLOW_TEST_IMAGE, "--frames", "30",
                                     "--trace",          "/dev/null"};
    auto [terminal, file] = runOnTerminal(args, true, folder);
    // The line is drawn at once, then at most a few times a second.
    EXPECT_EQ(terminal.rfind("\r\033[Kemberflow-record: frame 1 of 30", 0), 0u) << terminal;
    // The line is erased at the end, leaving the terminal as it was.
    ASSERT_GE(terminal.size(), 4u);
    EXPECT_EQ(terminal.substr(terminal.size() - 4), "\r\033[K");

    auto [quiet, errors] = runOnTerminal(args, false, folder);
    EXPECT_EQ(quiet, "");
    EXPECT_EQ(errors, "");
}

}  // namespace
