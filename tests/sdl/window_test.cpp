// The real window under Xvfb: its picture, timing, keys, screenshots and the ways it ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "driver/demo.h"
#include "platform/common/text_screen.h"
#include "platform/sdl/layout.h"
#include "support/png_reader.h"
#include "x_harness.h"

namespace {

namespace fs = std::filesystem;

constexpr double RETRACE_RATE = 125875.0 / 1796.0;  // 70.086 Hz

// The program's environment: the test's, with the given display settings. In the sanitizer build
// the leak checker is asked not to add its statistics to the standard error the tests read.
std::vector<std::string> programEnvironment(std::vector<std::string> display) {
    const char* leakOptions = std::getenv("LSAN_OPTIONS");
    display.push_back(std::string("LSAN_OPTIONS=") + (leakOptions ? leakOptions : "") + ":print_suppressions=0");
    return display;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.running()) << x.problem;
        ASSERT_FALSE(directory.path.empty());
        fs::copy_file(EMBERFLOW_FIRE_DAT, directory.path + "/fire.dat");
    }

    std::unique_ptr<Process> start(std::vector<std::string> extraEnvironment = {}) {
        extraEnvironment.insert(extraEnvironment.end(), {"DISPLAY=" + x.name(), "WAYLAND_DISPLAY"});
        return std::make_unique<Process>(Launch{{EMBERFLOW_BINARY}, directory.path, programEnvironment(extraEnvironment)});
    }

    Window waitForWindow(Process& program) {
        Window w = findProgramWindow(x.display, 20000);
        EXPECT_NE(w, 0u) << "no window appeared; the program said: " << program.errors();
        return w;
    }

    // The frame the window shows: its picture, read at the centres of the 320 x 200 pixels,
    // matched against the frames computed here; 0 when it matches none.
    static int frameShown(const Screenshot& shot) {
        PictureRect r = pictureRect(shot.width, shot.height);
        return frames().frameOf(samplePicture(shot, r.x, r.y, r.width, r.height, 320, 200));
    }

    // Grabs until the window shows a frame of the run (a grab can fall between two presents).
    int grabFrame(Window w, Screenshot& shot) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            shot = grabWindow(x.display, w);
            if (shot.width == 0) continue;
            if (int n = frameShown(shot)) return n;
        }
        return 0;
    }

    // Saves a shot in the test's working directory as TEST-NAME.png, for a person to look at.
    void keep(const Screenshot& shot, const std::string& name) {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        if (shot.width > 0) saveScreenshotPng(shot, test + "-" + name + ".png");
    }

    void checkResizes(Window w);

    static ExpectedFrames& frames() {
        static ExpectedFrames expected(EMBERFLOW_FIRE_DAT);
        return expected;
    }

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
void WindowTest::checkResizes(Window w) {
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
        ASSERT_TRUE(waitForWindowSize(x.display, w, c.width, c.height, 5000)) << c.width << "x" << c.height;
        sleepMilliseconds(300);
        Screenshot shot;
        int frame = grabFrame(w, shot);
        keep(shot, std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_GT(frame, 0) << c.width << "x" << c.height << ": the picture is not the demo's frame";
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
    checkResizes(w);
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
    checkResizes(w);
    // Ended by a kill: Mesa, unloaded at a normal exit, leaves the leak checker allocations it
    // cannot name, and the endings are tested elsewhere.
    kill(program->id(), SIGKILL);
}

TEST_F(WindowTest, RunsAtTheVirtualDisplaysRefreshRateAndSleepsBetweenFrames) {
    auto program = start();
    Window w = waitForWindow(*program);
    ASSERT_NE(w, 0u);
    sleepMilliseconds(1500);
    Screenshot first, last;
    int firstFrame = grabFrame(w, first);
    long firstTicks = program->cpuTicks();
    sleepMilliseconds(10000);
    int lastFrame = grabFrame(w, last);
    long lastTicks = program->cpuTicks();
    ASSERT_GT(firstFrame, 0);
    ASSERT_GT(lastFrame, firstFrame);
    double seconds = static_cast<double>(last.takenAt - first.takenAt) / 1e6;
    double rate = (lastFrame - firstFrame) / seconds;
    double cpu = 100.0 * static_cast<double>(lastTicks - firstTicks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
    std::printf("frames %d to %d in %.3f s: %.3f frames a second (%.3f%% off 70.086); processor use %.1f%% of one core\n",
                firstFrame, lastFrame, seconds, rate, 100.0 * (rate - RETRACE_RATE) / RETRACE_RATE, cpu);
    EXPECT_NEAR(rate, RETRACE_RATE, RETRACE_RATE * 0.01);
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
    // The window shows a new picture at least as often as a 60 Hz monitor refreshes: a patch
    // of it, looked at every 4 ms for a second, changes at least 54 times.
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
    EXPECT_GE(changes, 54);
    // Frames run free: the 100 frames of the run-out take far less than the 1.43 s of 100 retraces.
    int64_t keyTime = monotonicMicroseconds();
    ASSERT_TRUE(typeKeys(x.name(), w, {"x"}));
    while (program->output().empty() && monotonicMicroseconds() - keyTime < 5'000'000) sleepMilliseconds(2);
    double runOut = static_cast<double>(monotonicMicroseconds() - keyTime) / 1e6;
    std::printf("without retrace waiting the run-out took %.3f s, with the key's delivery\n", runOut);
    EXPECT_LT(runOut, 0.7);
    // Window events are still handled: the close is seen at once.
    requestClose(x.display, w);
    ASSERT_TRUE(program->waitForExit(5000));
    EXPECT_EQ(program->status(), 0);
}

std::string exitScreenOutput() { return std::string(12, '\n') + CREDIT_LINE + std::string(11, '\n'); }

// The grey of the faded-in credit line, DAC entry 7 at 38: 154 in each component.
constexpr uint32_t CREDIT_GREY = 0x9A9A9A;

TEST_F(WindowTest, AKeyStartsTheRunOutAndTheProgramEndsThroughTheExitScreen) {
    auto program = start();
    Window w = waitForWindow(*program);
    ASSERT_NE(w, 0u);
    sleepMilliseconds(1500);
    ASSERT_TRUE(typeKeys(x.name(), w, {"x"}));
    int64_t keyTime = monotonicMicroseconds();
    // The run-out (100 frames) and the fade (20 retraces) take 1.7 s; the page then stays 5 s.
    sleepMilliseconds(3500);
    ASSERT_FALSE(program->exited()) << "the final page did not stay";
    Screenshot shot = grabWindow(x.display, w);
    keep(shot, "exit-screen");
    ASSERT_EQ(shot.width, 960);
    // 720 x 400 shown at 960 x 720: text row 12 is y 345 to 374, columns 14 to 77 are x 168 to 936.
    int grey = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            uint32_t c = shot.at(x, y);
            if (c == CREDIT_GREY) ++grey;
            bool inLine = y >= 12 * 16 * 720 / 400 - 1 && y <= 13 * 16 * 720 / 400 && x >= 14 * 9 * 960 / 720 - 1 &&
                          x <= 78 * 9 * 960 / 720;
            if (!inLine) {
                ASSERT_TRUE(black(c)) << "pixel " << x << "," << y << " is " << std::hex << c;
            }
        }
    EXPECT_GT(grey, 500) << "the credit line is not shown in full grey";
    ASSERT_TRUE(program->waitForExit(10000));
    double afterKey = static_cast<double>(monotonicMicroseconds() - keyTime) / 1e6;
    EXPECT_EQ(program->status(), 0) << program->errors();
    EXPECT_EQ(program->output(), exitScreenOutput());
    EXPECT_GT(afterKey, 6.0) << "the final page stayed less than 5 s";
    EXPECT_LT(afterKey, 9.0);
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
    while (program->output().empty() && monotonicMicroseconds() - down < 10'000'000) sleepMilliseconds(5);
    double held = static_cast<double>(monotonicMicroseconds() - down) / 1e6;
    EXPECT_GT(held, 3.0 + 1.2) << "the exit screen came too soon after the key was let go";
    EXPECT_LT(held, 3.0 + 3.0);
    requestClose(x.display, w);
    ASSERT_TRUE(program->waitForExit(5000));
}

TEST_F(WindowTest, AKeyOnTheFinalPageEndsTheProgramAndPrintScreenSavesThePage) {
    auto program = start();
    Window w = waitForWindow(*program);
    ASSERT_NE(w, 0u);
    sleepMilliseconds(1000);
    ASSERT_TRUE(typeKeys(x.name(), w, {"Escape"}));
    sleepMilliseconds(2500);
    ASSERT_FALSE(program->exited());
    // PrintScreen is the window's: it saves the page and does not end it.
    ASSERT_TRUE(typeKeys(x.name(), w, {"Print"}));
    sleepMilliseconds(500);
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
}

// None of the window's own keys reach the program: a key would have started the run-out, whose
// frames have no new trail dots and so are not frames of the undisturbed run, and ended it.
void expectUndisturbedRun(int before, int after, const Process& program) {
    EXPECT_GT(before, 0) << "the window does not show the undisturbed run";
    EXPECT_GT(after, before) << "the window no longer shows the undisturbed run";
    EXPECT_TRUE(program.output().empty()) << "the program reached its exit screen";
}

TEST_F(WindowTest, PrintScreenSavesTheScreenAsAnIndexedPngEachTimeUnderANewName) {
    auto program = start();
    Window w = waitForWindow(*program);
    ASSERT_NE(w, 0u);
    sleepMilliseconds(1500);
    Screenshot shot;
    int before = grabFrame(w, shot);
    ASSERT_TRUE(typeKeys(x.name(), w, {"Print"}));
    ASSERT_TRUE(typeKeys(x.name(), w, {"Print"}));
    sleepMilliseconds(1500);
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
        EXPECT_GT(frame, previous) << name;
        previous = frame;
    }
    EXPECT_FALSE(fs::exists(directory.path + "/emberflow-0003.png"));
    EXPECT_NE(program->errors().find("saved emberflow-0002.png"), std::string::npos) << program->errors();
}

TEST_F(WindowTest, AltEnterSwitchesBorderlessFullscreenOnAndOff) {
    // Borderless fullscreen is the window manager's to grant, so this test runs one, with no
    // key bindings of its own.
    std::ofstream(directory.path + "/openbox.xml")
        << "<?xml version=\"1.0\"?><openbox_config xmlns=\"http://openbox.org/3.4/rc\"><keyboard/></openbox_config>\n";
    Process windowManager(Launch{{"openbox", "--config-file", "openbox.xml"}, directory.path, {"DISPLAY=" + x.name()}});
    ASSERT_TRUE(waitForWindowManager(x.display, 20000)) << "openbox did not start (is Debian's openbox installed?)";
    auto program = start();
    Window w = waitForWindow(*program);
    ASSERT_NE(w, 0u);
    sleepMilliseconds(1500);
    Screenshot shot;
    int before = grabFrame(w, shot);
    ASSERT_TRUE(typeKeys(x.name(), w, {"alt+Return"}));
    // The window covers the whole 1280 x 1024 screen, with the 1280 x 960 picture in the middle.
    ASSERT_TRUE(waitForWindowSize(x.display, w, 1280, 1024, 5000)) << "Alt+Enter did not make the window fullscreen";
    WindowGeometry g = windowGeometry(x.display, w);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    sleepMilliseconds(500);
    int fullscreen = grabFrame(w, shot);
    keep(shot, "fullscreen");
    EXPECT_GT(fullscreen, before) << "the fullscreen picture is not the demo's frame";
    for (int x = 0; x < shot.width; ++x)
        for (int y : {0, 31, 992, 1023}) ASSERT_TRUE(black(shot.at(x, y))) << "the bar is not black at " << x << "," << y;
    ASSERT_TRUE(typeKeys(x.name(), w, {"alt+Return"}));
    EXPECT_TRUE(waitForWindowSize(x.display, w, 960, 720, 5000)) << "Alt+Enter did not bring the window back";
    sleepMilliseconds(1500);
    expectUndisturbedRun(fullscreen, grabFrame(w, shot), *program);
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

TEST_F(WindowTest, SigintEndsTheProgramAtOnce) {
    auto program = start();
    Window w = waitForWindow(*program);
    ASSERT_NE(w, 0u);
    sleepMilliseconds(1000);
    kill(program->id(), SIGINT);
    int64_t sent = monotonicMicroseconds();
    ASSERT_TRUE(program->waitForExit(5000));
    EXPECT_LT(static_cast<double>(monotonicMicroseconds() - sent) / 1e6, 1.0);
    EXPECT_EQ(program->status(), 0) << program->errors();
    EXPECT_EQ(findProgramWindow(x.display, 0), 0u) << "the window is still there";
}

TEST_F(WindowTest, OtherSignalsEndTheProgramAndTakeTheWindowAway) {
    struct Case {
        int signal, status;
    };
    // A termination request ends it as a close does, a hang-up by the signal; a crash ends it
    // unsuccessfully (by the signal, or through the sanitizer's report in that build).
    const Case cases[] = {{SIGTERM, 0}, {SIGHUP, 128 + SIGHUP}, {SIGSEGV, -1}};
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

TEST_F(WindowTest, AMissingImageEndsWithItsMessageAndStatus0) {
    fs::remove(directory.path + "/fire.dat");
    auto program = start();
    ASSERT_TRUE(program->waitForExit(20000));
    EXPECT_EQ(program->status(), 0) << program->errors();
    EXPECT_EQ(program->output(), "fire.dat not found\n");
    EXPECT_EQ(program->errors(), "");
}

TEST(WindowWithoutDisplay, SaysSoInOneLineAndEndsWithStatus1) {
    TemporaryDirectory directory;
    const std::vector<std::string> environments[] = {
        {"DISPLAY", "WAYLAND_DISPLAY"},         // no display at all
        {"DISPLAY=:999", "WAYLAND_DISPLAY"},    // one that is not there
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
