// The real window under Xvfb: its picture, timing, keys, screenshots and the ways it ends.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "driver/demo.h"
#include "expected_frames.h"
#include "image/cooling_image_file.h"
#include "image/libpng_decoder.h"
#include "picture_checks.h"
#include "platform/common/layout.h"
#include "platform/common/sharp_scale.h"
#include "platform/common/text_screen.h"
#include "platform/sdl/screenshot.h"
#include "support/png_reader.h"
#include "support/process.h"
#include "temporary_directory.h"
#include "test_x_server.h"
#include "wait.h"
#include "window_grab.h"
#include "window_search.h"
#include "xdotool.h"

namespace {

namespace fs = std::filesystem;

constexpr double RETRACE_RATE = 125875.0 / 1796.0;  // 70.086 Hz

// The grey of the faded-in credit line, DAC entry 7 at 38: 154 in each component.
constexpr uint32_t CREDIT_GREY = 0x9A9A9A;
long creditGreyPixels(const Screenshot& shot) {
    return std::count(shot.pixels.begin(), shot.pixels.end(), CREDIT_GREY);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.running()) << x.problem;
        ASSERT_FALSE(directory.path.empty());
        fs::copy_file(EMBERFLOW_FIRE_DAT, directory.path + "/fire.dat");
    }

    std::unique_ptr<Process> start(std::vector<std::string> extraEnvironment = {},
                                   const std::vector<std::string>& arguments = {}) {
        extraEnvironment.insert(extraEnvironment.end(), {"DISPLAY=" + x.name(), "WAYLAND_DISPLAY"});
        std::vector<std::string> args = {EMBERFLOW_BINARY};
        args.insert(args.end(), arguments.begin(), arguments.end());
        return std::make_unique<Process>(Launch{args, directory.path, programEnvironment(extraEnvironment)});
    }

    Window waitForWindow(Process& program) {
        Window w = findProgramWindow(x.display, 20000);
        EXPECT_NE(w, 0u) << "no window appeared; the program said: " << program.errors();
        return w;
    }

    // Grabs until the window shows a frame of the run (after a resize the program may not have
    // drawn at the new size yet), for up to 20 seconds.
    int grabFrame(Window w, Screenshot& shot) {
        int64_t end = monotonicMicroseconds() + 20'000'000;
        do {
            shot = grabWindow(x.display, w);
            if (shot.width > 0)
                if (int n = frameShown(shot)) return n;
            sleepMilliseconds(20);
        } while (monotonicMicroseconds() < end);
        return 0;
    }

    // Saves a shot in the test's working directory as TEST-NAME.png, for a person to look at.
    void keep(const Screenshot& shot, const std::string& name) {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        if (shot.width > 0) saveScreenshotPng(shot, test + "-" + name + ".png");
    }

    void checkResizes(Window w, Process& program);

    // Grabs until the credit line shows in its final grey, for up to 20 seconds: the fade is over
    // and the final page is up, and a key now ends it. False when it never shows.
    bool waitForTheFinalPage(Window w, Screenshot& shot) {
        int64_t end = monotonicMicroseconds() + 20'000'000;
        do {
            shot = grabWindow(x.display, w);
            if (creditGreyPixels(shot) > 500) return true;
            sleepMilliseconds(50);
        } while (monotonicMicroseconds() < end);
        return false;
    }

    // Waits for the program's window, ends the run with Escape a second later and waits for the
    // final page (waitForTheFinalPage); false, with the step that failed reported, otherwise.
    bool endTheRunWithEscape(Process& program, Window& w, Screenshot& shot) {
        w = waitForWindow(program);
        if (w == 0) return false;
        sleepMilliseconds(1000);
        if (!typeKeys(x.name(), w, {"Escape"})) {
            ADD_FAILURE() << "Escape could not be typed";
            return false;
        }
        if (!waitForTheFinalPage(w, shot)) {
            ADD_FAILURE() << "the credit line did not fade in";
            return false;
        }
        return true;
    }

    // Waits up to 20 seconds until the program's standard error holds the text; false if it never does.
    static bool waitForMessage(const Process& program, const std::string& text) {
        int64_t end = monotonicMicroseconds() + 20'000'000;
        do {
            if (program.errors().find(text) != std::string::npos) return true;
            sleepMilliseconds(20);
        } while (monotonicMicroseconds() < end);
        return false;
    }

    static ExpectedFrames& frames() { return expectedFrames(); }

    XServer x;
    TemporaryDirectory directory;
};

bool black(uint32_t colour) { return colour == 0; }

// The fire's colours: red leads, then green, then blue (the palette's ramps).
bool fireColour(uint32_t c) { return (c >> 16 & 255) >= (c >> 8 & 255) && (c >> 8 & 255) >= (c & 255); }

TEST_F(WindowTest, OpensAt4To3WithTheFireInTheMiddleAndBlackAtTheSides) {
    auto program = start();
    Window w = waitForWindow(*program);
    ASSERT_NE(w, 0u);
    // 90% of 1280 x 1024 holds 3 x (320 x 240).
    WindowGeometry g = windowGeometry(x.display, w);
    EXPECT_EQ(g.width, 960);
    EXPECT_EQ(g.height, 720);
    sleepMilliseconds(3000);
    Screenshot shot;
    int frame = grabFrame(w, shot);
    keep(shot, "fire");
    EXPECT_GT(frame, 100) << "the window shows no frame of the demo's run";
    // Screen columns 0 to 79 and 240 to 319 are black: the window's outer quarters, every pixel.
    int litInMiddle = 0, middle = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            uint32_t c = shot.at(x, y);
            if (x < shot.width / 4 || x >= shot.width * 3 / 4) {
                ASSERT_TRUE(black(c)) << "pixel " << x << "," << y << " is " << std::hex << c;
            } else {
                ++middle;
                if (!black(c)) {
                    ++litInMiddle;
                    ASSERT_TRUE(fireColour(c)) << "pixel " << x << "," << y << " is " << std::hex << c;
                }
            }
        }
    EXPECT_GT(litInMiddle, middle / 10) << "hardly any fire in the middle";
    EXPECT_FALSE(program->waitForExit(0)) << "the program ended early: " << program->errors();
}

// Resizes the window to each size and checks the picture: the demo's exact frame at the centre of
// each of its pixels (so nothing is blurred), in the 4:3 rectangle given, black bars around it.
void WindowTest::checkResizes(Window w, Process& program) {
    struct Case {
        int width, height;
        PictureRect picture;
    };
    const Case cases[] = {
        {1200, 600, {200, 0, 800, 600}},  // bars at the sides
        {700, 900, {0, 187, 700, 525}},   // bars above and below
        {1280, 960, {0, 0, 1280, 960}},   // 4 x 4.8: a linear step across rows only
    };
    for (const Case& c : cases) {
        // At the top left, so that the whole window is on the screen and can be grabbed.
        XMoveResizeWindow(x.display, w, 0, 0, static_cast<unsigned>(c.width), static_cast<unsigned>(c.height));
        XFlush(x.display);
        ASSERT_TRUE(waitForWindowSize(x.display, w, c.width, c.height, 20000)) << c.width << "x" << c.height;
        Screenshot shot;
        int frame = grabFrame(w, shot);
        keep(shot, std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_GT(frame, 0) << c.width << "x" << c.height << ": the picture is not the demo's frame"
                            << (program.waitForExit(0) ? "; the program ended: " : "; the program said: ")
                            << program.errors();
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                bool inside = x >= c.picture.x && x < c.picture.x + c.picture.width && y >= c.picture.y &&
                              y < c.picture.y + c.picture.height;
                if (!inside) {
                    ASSERT_TRUE(black(shot.at(x, y))) << c.width << "x" << c.height << " bar pixel " << x << "," << y;
                }
            }
    }
}

TEST_F(WindowTest, KeepsItsAspectAndItsSharpnessWhenResized) {
    auto program = start();
    Window w = waitForWindow(*program);
    ASSERT_NE(w, 0u);
    sleepMilliseconds(2000);
    checkResizes(w, *program);
}

// On a desktop the enlargement is the graphics card's (through render targets); Mesa's GL, which
// rasterises on the processor here, draws it just as a card would.
TEST_F(WindowTest, TheGraphicsCardsEnlargementIsJustAsSharp) {
    auto program = start({"SDL_RENDER_DRIVER=opengl"});
    Window w = waitForWindow(*program);
    ASSERT_NE(w, 0u);
    sleepMilliseconds(2000);
    Screenshot shot;
    EXPECT_GT(grabFrame(w, shot), 0) << "the 960 x 720 picture is not the demo's frame";
    checkResizes(w, *program);
    // Ended by a kill: Mesa, unloaded at a normal exit, leaves the leak checker allocations it
    // cannot name, and the endings are tested elsewhere.
    kill(program->id(), SIGKILL);
}

TEST_F(WindowTest, RunsAtTheVirtualDisplaysRefreshRateAndSleepsBetweenFrames) {
    auto program = start();
    Window w = waitForWindow(*program);
    ASSERT_NE(w, 0u);
    sleepMilliseconds(1500);
    // The frame shown, about every 200 ms for 10 s.
    struct Sample {
        int frame;
        Screenshot shot;
    };
    std::vector<Sample> samples;
    long firstTicks = program->cpuTicks();
    int64_t end = monotonicMicroseconds() + 10'000'000;
    while (monotonicMicroseconds() < end) {
        Sample s;
        s.frame = grabFrame(w, s.shot);
        ASSERT_GT(s.frame, 0);
        samples.push_back(std::move(s));
        sleepMilliseconds(200);
    }
    long lastTicks = program->cpuTicks();
    ASSERT_GE(samples.size(), 3u);
    // A machine that holds the program off for more than 100 ms makes it drop the retraces it
    // missed (the display's catch-up rule): the intervals with such a drop, at least 7 frames
    // short, are left out. The rest are runs of intervals, each measured from its first sample to
    // its last: frames and seconds summed over the runs.
    double frames = 0, seconds = 0, open = 0;
    int runs = 0, dropped = 0;
    size_t runStart = 0;
    auto closeRun = [&](size_t last) {
        if (last == runStart) return;
        const Sample &a = samples[runStart], &b = samples[last];
        frames += b.frame - a.frame;
        seconds += static_cast<double>(b.shot.takenAt - a.shot.takenAt) / 1e6;
        open += static_cast<double>(a.shot.uncertainty + b.shot.uncertainty) / 1e6;
        ++runs;
    };
    for (size_t i = 1; i < samples.size(); ++i) {
        double due = static_cast<double>(samples[i].shot.takenAt - samples[i - 1].shot.takenAt) / 1e6 * RETRACE_RATE;
        if (samples[i].frame - samples[i - 1].frame < due - 5) {
            closeRun(i - 1);
            runStart = i;
            ++dropped;
        }
    }
    closeRun(samples.size() - 1);
    double total = static_cast<double>(samples.back().shot.takenAt - samples.front().shot.takenAt) / 1e6;
    double rate = frames / seconds;
    double cpu =
        100.0 * static_cast<double>(lastTicks - firstTicks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / total;
    std::printf(
        "frames %d to %d; %.0f frames in %.3f s without a drop (%d intervals with one left out): %.3f frames a "
        "second (%.3f%% off 70.086); processor use %.1f%% of one core\n",
        samples.front().frame, samples.back().frame, frames, seconds, dropped, rate,
        100.0 * (rate - RETRACE_RATE) / RETRACE_RATE, cpu);
    ASSERT_GT(seconds, 3.0) << "the program dropped frames through most of the run";
    // What the grabs leave open: each picture is of a moment within its grab, and the frame shown
    // at either end of a run may have been up for a retrace already.
    double tolerance = RETRACE_RATE * 0.01 + (runs + RETRACE_RATE * open) / seconds;
    EXPECT_NEAR(rate, RETRACE_RATE, tolerance) << "the grabs left " << open << " s open";
    // A wait that spun would take a whole core.
    EXPECT_LT(cpu, 80.0);
}

TEST_F(WindowTest, WithoutRetraceWaitingFramesRunFreeAndTheWindowKeepsUp) {
    auto program = start();
    Window w = waitForWindow(*program);
    ASSERT_NE(w, 0u);
    sleepMilliseconds(1000);
    ASSERT_TRUE(typeKeys(x.name(), w, {"space"}));
    sleepMilliseconds(200);
    // The window keeps showing new pictures while frames run free: a patch of it, looked at every
    // 4 ms for a second, changes at least 30 times. On an idle machine it changes about as often as
    // a 60 Hz monitor refreshes; a window that presented only now and then, or only after the
    // run, would change a few times at most. The bound leaves room for a loaded machine, where
    // the program and this test get the processor less often.
    int changes = 0;
    std::vector<uint32_t> previous = grabArea(x.display, w, 440, 450, 80, 80);
    int64_t end = monotonicMicroseconds() + 1'000'000;
    while (monotonicMicroseconds() < end) {
        sleepMilliseconds(4);
        std::vector<uint32_t> patch = grabArea(x.display, w, 440, 450, 80, 80);
        ASSERT_FALSE(patch.empty());
        if (patch != previous) ++changes;
        previous = patch;
    }
    std::printf("without retrace waiting the window changed %d times in a second\n", changes);
    EXPECT_GE(changes, 30);
    // Frames run free: the 100 frames of the run-out take less than the 1.43 s of 100 retraces (on
    // an idle machine about a tenth of it).
    int64_t keyTime = monotonicMicroseconds();
    ASSERT_TRUE(typeKeys(x.name(), w, {"x"}));
    while (program->output().empty() && monotonicMicroseconds() - keyTime < 5'000'000) sleepMilliseconds(2);
    double runOut = static_cast<double>(monotonicMicroseconds() - keyTime) / 1e6;
    std::printf("without retrace waiting the run-out took %.3f s, with the key's delivery\n", runOut);
    EXPECT_LT(runOut, 1.4);
    // Window events are still handled: the close is seen at once.
    requestClose(x.display, w);
    ASSERT_TRUE(program->waitForExit(5000));
    EXPECT_EQ(program->status(), 0);
}

TEST_F(WindowTest, AKeyStartsTheRunOutAndTheProgramEndsThroughTheExitScreen) {
    auto program = start();
    Window w = waitForWindow(*program);
    ASSERT_NE(w, 0u);
    sleepMilliseconds(1500);
    ASSERT_TRUE(typeKeys(x.name(), w, {"x"}));
    int64_t keyTime = monotonicMicroseconds();
    // The run-out (100 frames) and the fade (20 retraces) take 1.7 s; the page then stays 5 s.
    Screenshot shot;
    ASSERT_TRUE(waitForTheFinalPage(w, shot)) << "the credit line did not fade in";
    ASSERT_FALSE(program->exited()) << "the final page did not stay";
    keep(shot, "exit-screen");
    ASSERT_EQ(shot.width, 960);
    // 720 x 400 shown at 960 x 720: text row 12 is y 345 to 374, columns 14 to 77 are x 168 to 936.
    long grey = creditGreyPixels(shot);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            uint32_t c = shot.at(x, y);
            bool inLine = y >= 12 * 16 * 720 / 400 - 1 && y <= 13 * 16 * 720 / 400 && x >= 14 * 9 * 960 / 720 - 1 &&
                          x <= 78 * 9 * 960 / 720;
            if (!inLine) {
                ASSERT_TRUE(black(c)) << "pixel " << x << "," << y << " is " << std::hex << c;
            }
        }
    EXPECT_GT(grey, 500) << "the credit line is not shown in full grey";
    ASSERT_TRUE(program->waitForExit(20000));
    double afterKey = static_cast<double>(monotonicMicroseconds() - keyTime) / 1e6;
    EXPECT_EQ(program->status(), 0) << program->errors();
    EXPECT_EQ(program->output(), exitScreenOutput());
    EXPECT_GT(afterKey, 6.0) << "the final page stayed less than 5 s";
    EXPECT_LT(afterKey, 15.0) << "the final page stayed far more than 5 s";
}

TEST_F(WindowTest, WithQuietTheExitScreenWritesNothingToTheTerminal) {
    auto program = start({}, {"--quiet"});
    Window w;
    Screenshot shot;
    ASSERT_TRUE(endTheRunWithEscape(*program, w, shot));
    EXPECT_GT(creditGreyPixels(shot), 500) << "the window does not show the credit line";
    ASSERT_TRUE(typeKeys(x.name(), w, {"Return"}));
    ASSERT_TRUE(program->waitForExit(4000));
    EXPECT_EQ(program->status(), 0) << program->errors();
    EXPECT_EQ(program->output(), "");
    EXPECT_EQ(program->errors(), "");
}

TEST_F(WindowTest, AHeldKeyRepeats) {
    auto program = start();
    Window w = waitForWindow(*program);
    ASSERT_NE(w, 0u);
    sleepMilliseconds(1000);
    // Each repeat of a held key starts the 100-frame run-out anew, so it ends 1.43 s after the
    // key is let go, not after it went down.
    int64_t down = monotonicMicroseconds();
    ASSERT_TRUE(runXdotool(x.name(), w, {"keydown", "x"}));
    sleepMilliseconds(3000);
    EXPECT_EQ(program->output(), "") << "the run-out ended while the key was held";
    ASSERT_TRUE(runXdotool(x.name(), w, {"keyup", "x"}));
    while (program->output().empty() && monotonicMicroseconds() - down < 20'000'000) sleepMilliseconds(5);
    double held = static_cast<double>(monotonicMicroseconds() - down) / 1e6;
    EXPECT_GT(held, 3.0 + 1.2) << "the exit screen came too soon after the key was let go";
    EXPECT_LT(held, 3.0 + 8.0) << "the run-out did not end after the key was let go";
    requestClose(x.display, w);
    ASSERT_TRUE(program->waitForExit(5000));
}

// The sharp 4:3 picture saved beside the screen: the screen enlarged as the window enlarges it.
void expectShownPicture(const std::string& path, const DecodedPng& screen) {
    DecodedPng png;
    std::string problem;
    ASSERT_TRUE(readPng(path, png, problem)) << problem;
    ASSERT_EQ(png.width, SHOWN_SCREENSHOT_WIDTH);
    ASSERT_EQ(png.height, SHOWN_SCREENSHOT_HEIGHT);
    ASSERT_EQ(png.colourType, 2);  // RGB
    uint32_t rgb[256] = {};
    for (size_t i = 0; i < screen.palette.size() / 3; ++i)
        rgb[i] = uint32_t{screen.palette[i * 3]} << 16 | uint32_t{screen.palette[i * 3 + 1]} << 8 |
                 screen.palette[i * 3 + 2];
    SharpScaler scaler;
    scaler.configure(screen.width, screen.height, png.width, png.height);
    std::vector<uint32_t> expected(static_cast<size_t>(png.width) * static_cast<size_t>(png.height));
    scaler.scale(screen.pixels.data(), rgb, expected.data(), png.width);
    std::vector<uint32_t> saved(expected.size());
    for (size_t i = 0; i < saved.size(); ++i)
        saved[i] = 0xFF000000u | uint32_t{png.pixels[i * 3]} << 16 | uint32_t{png.pixels[i * 3 + 1]} << 8 |
                   png.pixels[i * 3 + 2];
    EXPECT_TRUE(saved == expected) << path << " is not the screen enlarged as the window shows it";
}

TEST_F(WindowTest, AKeyOnTheFinalPageEndsTheProgramAndPrintScreenSavesThePage) {
    auto program = start();
    Window w;
    Screenshot shot;
    ASSERT_TRUE(endTheRunWithEscape(*program, w, shot));
    ASSERT_FALSE(program->exited());
    // PrintScreen is the window's: it saves the page and does not end it.
    ASSERT_TRUE(typeKeys(x.name(), w, {"Print"}));
    ASSERT_TRUE(waitForMessage(*program, "saved emberflow-0001.png and emberflow-0001-1280x960.png"))
        << program->errors();
    ASSERT_FALSE(program->exited()) << "PrintScreen ended the final page";
    ASSERT_TRUE(typeKeys(x.name(), w, {"Return"}));
    int64_t keyTime = monotonicMicroseconds();
    ASSERT_TRUE(program->waitForExit(4000));
    EXPECT_LT(static_cast<double>(monotonicMicroseconds() - keyTime) / 1e6, 1.0);
    EXPECT_EQ(program->status(), 0) << program->errors();
    EXPECT_EQ(program->output(), exitScreenOutput());

    // The saved page is the text screen's 720 x 400 pixels as the font draws them.
    DecodedPng png;
    std::string problem;
    ASSERT_TRUE(readPng(directory.path + "/emberflow-0001.png", png, problem)) << problem << "; " << program->errors();
    EXPECT_EQ(png.width, 720);
    EXPECT_EQ(png.height, 400);
    EXPECT_TRUE(png.hasPhys && png.pixelsPerUnitX == 27 && png.pixelsPerUnitY == 20);
    ASSERT_EQ(png.palette.size(), 768u);
    EXPECT_EQ(png.palette[7 * 3], 154);  // entry 7 at the end of the fade
    EXPECT_EQ(png.palette[0], 0);
    uint8_t page[4000];
    for (int i = 0; i < 4000; i += 2) {
        page[i] = ' ';
        page[i + 1] = 7;
    }
    for (int i = 0; i < 64; ++i) page[(12 * 80 + i) * 2] = static_cast<uint8_t>(CREDIT_LINE[i]);
    std::vector<uint8_t> expected(720 * 400);
    drawTextScreen(page, expected.data());
    EXPECT_TRUE(png.pixels == expected) << "the saved page is not the credit line's page";
    expectShownPicture(directory.path + "/emberflow-0001-1280x960.png", png);
}

// None of the window's own keys reach the program: a key would have started the run-out, whose
// frames have no new trail dots and so are not frames of the undisturbed run, and ended it.
void expectUndisturbedRun(int before, int after, const Process& program) {
    EXPECT_GT(before, 0) << "the window does not show the undisturbed run";
    EXPECT_GT(after, before) << "the window no longer shows the undisturbed run";
    EXPECT_TRUE(program.output().empty()) << "the program reached its exit screen";
}

TEST_F(WindowTest, PrintScreenAndCtrlF5SaveTheScreenEachTimeUnderANewName) {
    auto program = start();
    Window w = waitForWindow(*program);
    ASSERT_NE(w, 0u);
    sleepMilliseconds(1500);
    Screenshot shot;
    int before = grabFrame(w, shot);
    ASSERT_TRUE(typeKeys(x.name(), w, {"Print"}));
    ASSERT_TRUE(typeKeys(x.name(), w, {"ctrl+F5"}));
    ASSERT_TRUE(waitForMessage(*program, "saved emberflow-0002.png and emberflow-0002-1280x960.png"))
        << program->errors();
    expectUndisturbedRun(before, grabFrame(w, shot), *program);

    int previous = 0;
    for (const char* name : {"emberflow-0001.png", "emberflow-0002.png"}) {
        DecodedPng png;
        std::string problem;
        ASSERT_TRUE(readPng(directory.path + "/" + name, png, problem)) << problem << "; " << program->errors();
        EXPECT_EQ(png.width, 320);
        EXPECT_EQ(png.height, 200);
        EXPECT_EQ(png.colourType, 3);  // palette
        EXPECT_EQ(png.bitDepth, 8);
        EXPECT_TRUE(png.hasPhys && png.pixelsPerUnitX == 6 && png.pixelsPerUnitY == 5) << name;
        ASSERT_EQ(png.palette.size(), 768u);
        std::vector<uint32_t> colours(png.pixels.size());
        for (size_t i = 0; i < colours.size(); ++i) {
            const uint8_t* p = &png.palette[png.pixels[i] * 3u];
            colours[i] = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }
        // The picture is the frame the window showed at that moment.
        int frame = frames().frameOf(colours);
        EXPECT_GT(frame, before) << name << " is not a frame of the run";
        // Both keys may come within one frame.
        EXPECT_GE(frame, previous) << name;
        previous = frame;
        std::string shown = std::string(name).replace(14, 4, "-1280x960.png");
        expectShownPicture(directory.path + "/" + shown, png);
    }
    EXPECT_FALSE(fs::exists(directory.path + "/emberflow-0003.png"));
    EXPECT_NE(program->errors().find("saved emberflow-0002.png and emberflow-0002-1280x960.png"), std::string::npos)
        << program->errors();
}

TEST_F(WindowTest, AltEnterSwitchesBorderlessFullscreenOnAndOff) {
    // Borderless fullscreen is the window manager's to grant, so this test runs one, with no
    // key bindings of its own.
    std::ofstream(directory.path + "/openbox.xml")
        << "<?xml version=\"1.0\"?><openbox_config xmlns=\"http://openbox.org/3.4/rc\"><keyboard/></openbox_config>\n";
    // openbox takes the screen (the WM_S0 selection, the root's redirection) long before it handles
    // what it is sent: a window mapped in between is never shown. It runs the startup command
    // once it is ready, in its home folder: hence the whole path.
    std::string ready = directory.path + "/openbox-ready";
    Process windowManager(
        Launch{{"openbox", "--sm-disable", "--config-file", "openbox.xml", "--startup", "touch " + ready},
               directory.path,
               {"DISPLAY=" + x.name()}});
    ASSERT_TRUE(waitForFile(ready, 30000)) << "openbox did not start (is Debian's openbox installed?)";
    auto program = start();
    Window w = waitForWindow(*program);
    ASSERT_NE(w, 0u);
    sleepMilliseconds(1500);
    Screenshot shot;
    int before = grabFrame(w, shot);
    ASSERT_TRUE(typeKeys(x.name(), w, {"alt+Return"}));
    // The window covers the whole 1280 x 1024 screen, with the 1280 x 960 picture in the middle.
    ASSERT_TRUE(waitForWindowSize(x.display, w, 1280, 1024, 20000)) << "Alt+Enter did not make the window fullscreen";
    WindowGeometry g = windowGeometry(x.display, w);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    sleepMilliseconds(500);
    int fullscreen = grabFrame(w, shot);
    keep(shot, "fullscreen");
    EXPECT_GT(fullscreen, before) << "the fullscreen picture is not the demo's frame";
    for (int x = 0; x < shot.width; ++x)
        for (int y : {0, 31, 992, 1023})
            ASSERT_TRUE(black(shot.at(x, y))) << "the bar is not black at " << x << "," << y;
    ASSERT_TRUE(typeKeys(x.name(), w, {"alt+Return"}));
    EXPECT_TRUE(waitForWindowSize(x.display, w, 960, 720, 20000)) << "Alt+Enter did not bring the window back";
    sleepMilliseconds(1500);
    expectUndisturbedRun(fullscreen, grabFrame(w, shot), *program);
}

// A window manager that has taken the screen but never maps a window: the program says so and ends.
TEST_F(WindowTest, AWindowTheDesktopNeverShowsEndsTheProgramWithStatus1) {
    // Taking the root's substructure redirection is what makes a client the window manager: the
    // server then hands every map request to this test, which answers none.
    XSelectInput(x.display, DefaultRootWindow(x.display), SubstructureRedirectMask);
    XSync(x.display, False);
    auto program = start();
    ASSERT_TRUE(program->waitForExit(60000)) << "the program waits for its window for ever";
    EXPECT_EQ(program->status(), 1);
    std::string errors = program->errors();
    EXPECT_NE(errors.find("the desktop did not show the window within 5 seconds"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(program->output(), "");
}

TEST_F(WindowTest, ClosingTheWindowEndsTheProgramAtOnce) {
    auto program = start();
    Window w = waitForWindow(*program);
    ASSERT_NE(w, 0u);
    sleepMilliseconds(1000);
    requestClose(x.display, w);
    int64_t asked = monotonicMicroseconds();
    ASSERT_TRUE(program->waitForExit(5000));
    EXPECT_LT(static_cast<double>(monotonicMicroseconds() - asked) / 1e6, 1.0);
    EXPECT_EQ(program->status(), 0) << program->errors();
    EXPECT_EQ(program->output(), "");
}

// SIGINT (Ctrl+C in the terminal that started it) and SIGTERM end the program at once, while
// the demo runs or on the final page, with the shells' 128 + the signal, the window taken away.
TEST_F(WindowTest, SigintAndSigtermEndTheProgramAtOnceWith128PlusTheSignal) {
    struct Case {
        int signal;
        bool onTheFinalPage;
        int status;
    };
    const Case cases[] = {{SIGINT, false, 130}, {SIGTERM, false, 143}, {SIGINT, true, 130}, {SIGTERM, true, 143}};
    for (const Case& c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.signal) + (c.onTheFinalPage ? " on the final page" : " in the run"));
        auto program = start();
        if (c.onTheFinalPage) {
            Window w;
            Screenshot shot;
            ASSERT_TRUE(endTheRunWithEscape(*program, w, shot));
        } else {
            ASSERT_NE(waitForWindow(*program), 0u);
            sleepMilliseconds(1000);
        }
        kill(program->id(), c.signal);
        int64_t sent = monotonicMicroseconds();
        ASSERT_TRUE(program->waitForExit(5000));
        EXPECT_LT(static_cast<double>(monotonicMicroseconds() - sent) / 1e6, 1.0);
        EXPECT_EQ(program->signal(), 0) << "ended by the signal itself, not by the program";
        EXPECT_EQ(program->status(), c.status) << program->errors();
        EXPECT_EQ(program->output(), c.onTheFinalPage ? exitScreenOutput() : "");
        EXPECT_EQ(findProgramWindow(x.display, 0), 0u) << "the window is still there";
    }
}

TEST_F(WindowTest, OtherSignalsEndTheProgramAndTakeTheWindowAway) {
    struct Case {
        int signal, status;
    };
    // A hang-up ends it by the signal; a crash ends it unsuccessfully (by the signal, or through
    // the sanitizer's report in that build).
    const Case cases[] = {{SIGHUP, 128 + SIGHUP}, {SIGSEGV, -1}};
    for (const Case& c : cases) {
        auto program = start();
        Window w = waitForWindow(*program);
        ASSERT_NE(w, 0u) << "signal " << c.signal;
        sleepMilliseconds(500);
        kill(program->id(), c.signal);
        ASSERT_TRUE(program->waitForExit(5000)) << "signal " << c.signal;
        if (c.status >= 0) {
            EXPECT_EQ(program->status(), c.status) << "signal " << c.signal;
        } else {
            EXPECT_NE(program->status(), 0) << "signal " << c.signal;
        }
        EXPECT_EQ(findProgramWindow(x.display, 0), 0u) << "the window is still there after signal " << c.signal;
    }
}

TEST_F(WindowTest, APictureGivenAsTheImageShowsAsTheCoolingImageEmberflowImageMakesOfIt) {
    // A grey PNG: a dark bar across a light ground, in the window's own folder.
    const int width = 50, height = 40;
    std::vector<uint8_t> grey(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) grey[static_cast<size_t>(y) * width + x] = y > 15 && y < 25 ? 0 : 230;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_GRAY;
    const std::string picture = directory.path + "/bar.png";
    ASSERT_TRUE(png_image_write_to_file(&image, picture.c_str(), 0, grey.data(), 0, nullptr));
    // The cooling image the picture makes, as emberflow-image makes it.
    LibpngDecoder png;
    CoolingImageRead cooling = readCoolingImageFile(picture, png);
    ASSERT_TRUE(cooling.ok()) << cooling.problem;
    ASSERT_EQ(cooling.kind, PictureKind::Png);
    const std::string converted = directory.path + "/bar.dat";
    writeFile(converted, std::string(cooling.image.begin(), cooling.image.end()));
    ExpectedFrames fromPicture(converted);

    auto program = start({}, {"--image", "bar.png"});
    Window w = waitForWindow(*program);
    ASSERT_NE(w, 0u);
    // Grabs until a frame after the bar has risen into the flames (frame 150) shows, for up to 30 seconds.
    Screenshot shot;
    int64_t end = monotonicMicroseconds() + 30'000'000;
    int frame = 0, matched = 0;
    do {
        shot = grabWindow(x.display, w);
        if (shot.width > 0) {
            PictureRect r = pictureRect(shot.width, shot.height);
            frame = fromPicture.frameOf(samplePicture(shot, r.x, r.y, r.width, r.height, 320, 200));
            matched += frame > 0;
        }
        if (frame <= 150) sleepMilliseconds(20);
    } while (frame <= 150 && monotonicMicroseconds() < end);
    keep(shot, "bar");
    EXPECT_GT(matched, 0) << "the window shows no frame of the demo with the picture's cooling image";
    EXPECT_GT(frame, 150);
    // Nor is it a frame of the shipped image's run.
    EXPECT_EQ(frameShown(shot), 0);
}

TEST(WindowWithoutDisplay, SaysSoInOneLineAndEndsWithStatus1) {
    TemporaryDirectory directory;
    // The image is read first: without one, the missing image is what the program says.
    fs::copy_file(EMBERFLOW_FIRE_DAT, directory.path + "/fire.dat");
    const std::vector<std::string> environments[] = {
        {"DISPLAY", "WAYLAND_DISPLAY"},       // no display at all
        {"DISPLAY=:999", "WAYLAND_DISPLAY"},  // one that is not there
    };
    for (const auto& environment : environments) {
        Process program(Launch{{EMBERFLOW_BINARY}, directory.path, programEnvironment(environment)});
        ASSERT_TRUE(program.waitForExit(20000));
        EXPECT_EQ(program.status(), 1) << environment[0];
        std::string errors = program.errors();
        EXPECT_NE(errors.find("no display found"), std::string::npos) << errors;
        EXPECT_NE(errors.find("emberflow-term shows the demo in a terminal"), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(program.output(), "");
    }
}

}  // namespace
