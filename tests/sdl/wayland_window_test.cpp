// The real window on native Wayland, in a headless sway run as an unprivileged user: it appears at
// the size the compositor gives, shows the demo's frames sharply enlarged at the device's pixels,
// takes keys, Alt+Enter and closing, and says so when the compositor never draws it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "picture_checks.h"
#include "support/png_reader.h"
#include "support/process.h"
#include "temporary_directory.h"
#include "test_sway.h"
#include "wait.h"

namespace {

namespace fs = std::filesystem;

constexpr double RETRACE_RATE = 125875.0 / 1796.0;  // 70.086 Hz

class WaylandWindowTest : public ::testing::Test {
protected:
    // Starts a compositor at this output scale, with these lines of sway's config.
    void startSway(int scale = 1, const std::string& config = "") {
        sway = std::make_unique<Sway>(scale, config);
        if (!sway->running()) GTEST_SKIP() << sway->problem;
        ASSERT_FALSE(directory.path.empty());
        fs::copy_file(EMBERFLOW_FIRE_DAT, directory.path + "/fire.dat");
    }

    std::unique_ptr<Process> start(std::vector<std::string> settings = {}) {
        std::vector<std::string> environment = sway->environment();
        environment.insert(environment.end(), settings.begin(), settings.end());
        environment.push_back("SDL_VIDEODRIVER=wayland");
        // In the sanitizer build: SDL's Wayland driver and Mesa leak inside the libraries SDL
        // unloads as it quits, where the leak checker can name no frame to suppress; memory
        // errors are still caught, and the X11 tests check for leaks.
        const char* asanOptions = std::getenv("ASAN_OPTIONS");
        environment.push_back(std::string("ASAN_OPTIONS=") + (asanOptions ? asanOptions : "") + ":detect_leaks=0");
        return std::make_unique<Process>(Launch{{EMBERFLOW_BINARY}, directory.path, programEnvironment(environment)});
    }

    // A fresh compositor, the program on it, and its window once it shows the run (in view).
    std::unique_ptr<Process> startShowing(Sway::View& view, int scale = 1, const std::string& config = "") {
        startSway(scale, config);
        if (IsSkipped()) return nullptr;
        auto program = start();
        view = waitForWindow(*program);
        Screenshot shot;
        EXPECT_GT(view.found ? grabFrame(view, shot) : 0, 0) << "the window shows no frame of the run";
        return program;
    }

    Sway::View waitForWindow(Process& program) {
        Sway::View view = sway->waitForView("emberflow", 20000);
        EXPECT_TRUE(view.found) << "no window appeared; the program said: " << program.errors();
        return view;
    }

    // Grabs the view until it shows a frame of the run from the given one on, for up to 30
    // seconds; 0 if it never does. The first frames are black: a window that stayed black would
    // show them.
    int grabFrame(Sway::View& view, Screenshot& shot, int from = 1) {
        int64_t end = monotonicMicroseconds() + 30'000'000;
        do {
            view = sway->findView("emberflow");
            if (view.found) {
                shot = sway->grab(view);
                if (int n = frameShown(shot); n >= from) return n;
            }
            sleepMilliseconds(20);
        } while (monotonicMicroseconds() < end);
        return 0;
    }

    // A sharp picture of a frame of the run with the fire up (two seconds in) at the view's size
    // in device pixels.
    void expectSharpFrame(Sway::View& view, int scale, const std::string& name) {
        Screenshot shot;
        int frame = grabFrame(view, shot, 140);
        keep(shot, name);
        ASSERT_GT(frame, 0) << "the window shows no frame of the demo's run with the fire up";
        EXPECT_EQ(shot.width, view.width * scale);
        EXPECT_EQ(shot.height, view.height * scale);
        std::string why;
        EXPECT_TRUE(isSharpPicture(shot, why)) << why;
    }

    void keep(const Screenshot& shot, const std::string& name) {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        if (shot.width > 0) saveScreenshotPng(shot, "wayland-" + test + "-" + name + ".png");
    }

    // Waits up to 20 seconds for the program's standard output to be this; false if it never is.
    static bool waitForOutput(const Process& program, const std::string& text) {
        int64_t end = monotonicMicroseconds() + 20'000'000;
        while (program.output() != text) {
            if (monotonicMicroseconds() >= end) return false;
            sleepMilliseconds(20);
        }
        return true;
    }

    std::unique_ptr<Sway> sway;
    TemporaryDirectory directory;
};

// Whatever size the compositor gives the first window, the first picture fits it.
TEST_F(WaylandWindowTest, TheFirstPictureFitsTheSizeTheCompositorGives) {
    struct Case {
        const char* how;
        const char* config;
        int width, height;
    };
    const Case cases[] = {
        {"tiled", "", 1280, 1024},
        {"floating", "for_window [app_id=\"emberflow\"] floating enable", 960, 720},
        {"fullscreen", "for_window [app_id=\"emberflow\"] fullscreen enable", 1280, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        sway.reset();
        fs::remove(directory.path + "/fire.dat");
        startSway(1, c.config);
        if (IsSkipped()) return;
        auto program = start();
        Sway::View view = waitForWindow(*program);
        ASSERT_TRUE(view.found);
        EXPECT_EQ(view.width, c.width);
        EXPECT_EQ(view.height, c.height);
        expectSharpFrame(view, 1, c.how);
        EXPECT_FALSE(program->waitForExit(0)) << "the program ended: " << program->errors();
    }
}

TEST_F(WaylandWindowTest, AtOutputScale2ThePictureIsDrawnInDevicePixels) {
    startSway(2);
    if (IsSkipped()) return;
    auto program = start();
    Sway::View view = waitForWindow(*program);
    ASSERT_TRUE(view.found);
    EXPECT_EQ(view.width, 640);
    EXPECT_EQ(view.height, 512);
    // 1280 x 1024 device pixels: a 1x picture blown up by the compositor would blend at other places.
    expectSharpFrame(view, 2, "scale-2");
    // The saved pictures are the screen's, whatever the device's pixels.
    ASSERT_TRUE(sway->type({"-k", "Print"}));
    int64_t end = monotonicMicroseconds() + 20'000'000;
    while (program->errors().find("saved emberflow-0001.png and emberflow-0001-1280x960.png") == std::string::npos) {
        ASSERT_LT(monotonicMicroseconds(), end) << "PrintScreen saved nothing: " << program->errors();
        sleepMilliseconds(20);
    }
    for (auto [name, width, height] :
         {std::tuple{"emberflow-0001.png", 320, 200}, std::tuple{"emberflow-0001-1280x960.png", 1280, 960}}) {
        DecodedPng png;
        std::string problem;
        EXPECT_TRUE(readPng(directory.path + "/" + name, png, problem)) << problem;
        EXPECT_EQ(png.width, width) << name;
        EXPECT_EQ(png.height, height) << name;
    }
}

TEST_F(WaylandWindowTest, PrintableKeysComeFromKeyPressesAndTheFinalPageEndsOnAKey) {
    Sway::View view;
    auto program = startShowing(view);
    if (IsSkipped() || HasFailure()) return;
    // The compositor sends the letter's key press and no text: the run-out starts all the same.
    ASSERT_TRUE(sway->type({"x"}));
    ASSERT_TRUE(waitForOutput(*program, exitScreenOutput()))
        << "the key did not start the run-out: " << program->output();
    ASSERT_FALSE(program->exited()) << program->errors();
    ASSERT_TRUE(sway->type({"-k", "Return"}));
    ASSERT_TRUE(program->waitForExit(20000)) << "Enter did not end the final page";
    EXPECT_EQ(program->status(), 0) << program->errors();
}

TEST_F(WaylandWindowTest, AltEnterSwitchesFullscreenOnAndOff) {
    // Floating, so that fullscreen has another size than the window.
    startSway(1, "for_window [app_id=\"emberflow\"] floating enable");
    if (IsSkipped()) return;
    auto program = start();
    Sway::View view = waitForWindow(*program);
    ASSERT_TRUE(view.found);
    ASSERT_EQ(view.width, 960);
    expectSharpFrame(view, 1, "floating");
    ASSERT_TRUE(sway->type({"-M", "alt", "-k", "Return", "-m", "alt"}));
    int64_t end = monotonicMicroseconds() + 20'000'000;
    while (!(view = sway->findView("emberflow")).fullscreen && monotonicMicroseconds() < end) sleepMilliseconds(20);
    ASSERT_TRUE(view.fullscreen) << "Alt+Enter did not make the window fullscreen";
    EXPECT_EQ(view.width, 1280);
    EXPECT_EQ(view.height, 1024);
    expectSharpFrame(view, 1, "fullscreen");
    ASSERT_TRUE(sway->type({"-M", "alt", "-k", "Return", "-m", "alt"}));
    end = monotonicMicroseconds() + 20'000'000;
    while (((view = sway->findView("emberflow")).fullscreen || view.width != 960) && monotonicMicroseconds() < end)
        sleepMilliseconds(20);
    EXPECT_FALSE(view.fullscreen) << "Alt+Enter did not bring the window back";
    EXPECT_EQ(view.width, 960);
    EXPECT_EQ(view.height, 720);
    expectSharpFrame(view, 1, "back");
    EXPECT_EQ(program->output(), "") << "Alt+Enter reached the demo";
}

TEST_F(WaylandWindowTest, ClosingTheWindowEndsTheProgramAtOnce) {
    Sway::View view;
    auto program = startShowing(view);
    if (IsSkipped() || HasFailure()) return;
    sway->message({"[app_id=\"emberflow\"]", "kill"});
    ASSERT_TRUE(program->waitForExit(5000)) << "the program did not end when its window was closed";
    EXPECT_EQ(program->status(), 0) << program->errors();
    EXPECT_EQ(program->output(), "");
}

// A compositor that hangs never shows the window (SDL itself would wait for its answer for ever):
// the program says so as on X11.
TEST_F(WaylandWindowTest, AWindowACompositorNeverShowsEndsTheProgramWithStatus1) {
    startSway();
    if (IsSkipped()) return;
    sway->pause(true);
    auto program = start();
    bool ended = program->waitForExit(60000);
    sway->pause(false);
    ASSERT_TRUE(ended) << "the program waits for its window for ever";
    EXPECT_EQ(program->status(), 1);
    std::string errors = program->errors();
    EXPECT_NE(errors.find("the desktop did not show the window within 5 seconds"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(program->output(), "");
}

TEST_F(WaylandWindowTest, RunsAtTheVirtualDisplaysRefreshRate) {
    Sway::View view;
    auto program = startShowing(view);
    if (IsSkipped() || HasFailure()) return;
    Screenshot first, last;
    ASSERT_GT(grabFrame(view, first), 0);
    long firstTicks = program->cpuTicks();
    // Two frames at least 10 s apart, each known within its grab: the rate between them.
    int a = frameShown(first), b = 0;
    int64_t end = first.takenAt + 10'000'000;
    while (monotonicMicroseconds() < end) sleepMilliseconds(100);
    b = grabFrame(view, last);
    long lastTicks = program->cpuTicks();
    ASSERT_GT(b, a);
    double seconds = static_cast<double>(last.takenAt - first.takenAt) / 1e6;
    double open = static_cast<double>(first.uncertainty + last.uncertainty) / 1e6;
    double rate = (b - a) / seconds;
    double cpu =
        100.0 * static_cast<double>(lastTicks - firstTicks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
    std::printf(
        "frames %d to %d in %.3f s (grabs open %.3f s): %.3f frames a second; processor use %.1f%% of one core\n", a, b,
        seconds, open, rate, cpu);
    // The catch-up rule drops retraces only when the machine holds the program off for 100 ms.
    EXPECT_NEAR(rate, RETRACE_RATE, RETRACE_RATE * 0.01 + (1 + RETRACE_RATE * open) / seconds);
    EXPECT_LT(cpu, 80.0);
}

}  // namespace
