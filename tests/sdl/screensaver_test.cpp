// The screensaver's way of running, on a private Xvfb: the fire drawn into a window that is not
// the program's (the test's own, named by --window-id or XSCREENSAVER_WINDOW, or the root),
// letterboxed to its size, with no window, grab or key of the program's, ended by SIGTERM with
// status 0; and once under a real xscreensaver, run as an unprivileged user.
#include "platform/sdl/screensaver.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "picture_checks.h"
#include "platform/common/program_files.h"
#include "support/process.h"
#include "temporary_directory.h"
#include "test_x_server.h"
#include "wait.h"
#include "window_grab.h"
#include "xdotool.h"

namespace {

namespace fs = std::filesystem;

std::set<Window> topLevelWindows(Display* display) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::set<Window> windows;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        windows.insert(children, children + count);
    if (children) XFree(children);
    return windows;
}

std::string hex(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// Grabs the window until it shows a frame of the run from the given one on, for up to 30
// seconds; 0 if it never does. The first frames are black, as is a window never drawn.
int grabFrame(Display* display, Window window, Screenshot& shot, int from = 1) {
    int64_t end = monotonicMicroseconds() + 30'000'000;
    do {
        shot = grabWindow(display, window);
        if (int n = frameShown(shot); n >= from) return n;
        sleepMilliseconds(20);
    } while (monotonicMicroseconds() < end);
    return 0;
}

void keep(const Screenshot& shot, const std::string& name) {
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    if (shot.width > 0) saveScreenshotPng(shot, "screensaver-" + test + "-" + name + ".png");
}

// The ids of the built program's processes run by the user uid.
std::vector<int> hacksRunning(uid_t uid) {
    std::vector<int> found;
    std::error_code error;
    fs::path program = fs::canonical(EMBERFLOW_BINARY, error);
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code unreadable;
        if (fs::read_symlink(entry.path() / "exe", unreadable) != program) continue;
        std::string status = readFile(entry.path() / "status");
        size_t at = status.find("\nUid:");
        if (at != std::string::npos && std::stoul(status.substr(at + 5)) == uid) found.push_back(std::stoi(name));
    }
    return found;
}

TEST(ScreensaverWindowIds, AreDecimalOrHexadecimalAfter0x) {
    struct Case {
        const char* text;
        std::optional<unsigned long> id;
    };
    const Case cases[] = {
        {"4194311", 4194311ul},
        {"0x400007", 0x400007ul},
        {"0X1f", 0x1Ful},
        {"0", std::nullopt},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"12a", std::nullopt},
        {"-5", std::nullopt},
        {"0x1g", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"0x100000000", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseWindowId(c.text), c.id) << "'" << c.text << "'";
}

class ScreensaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.running()) << x.problem;
        ASSERT_FALSE(directory.path.empty());
        fs::copy_file(EMBERFLOW_FIRE_DAT, directory.path + "/fire.dat");
    }

    // A window of the test's own, as a screensaver makes one, mapped.
    Window makeWindow(int width, int height) {
        Display* d = x.display;
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 40, 30, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, 0, WhitePixel(d, DefaultScreen(d)));
        XMapWindow(d, w);
        XSync(d, False);
        return w;
    }

    std::unique_ptr<Process> start(const std::vector<std::string>& args, std::vector<std::string> environment = {}) {
        environment.insert(environment.end(), {"DISPLAY=" + x.name(), "WAYLAND_DISPLAY"});
        std::vector<std::string> command = {EMBERFLOW_BINARY};
        command.insert(command.end(), args.begin(), args.end());
        return std::make_unique<Process>(Launch{command, directory.path, programEnvironment(environment)});
    }

    XServer x;
    TemporaryDirectory directory;
};

TEST_F(ScreensaverTest, DrawsIntoTheGivenWindowLetterboxedAndEndsOnSigtermWithStatus0) {
    struct Case {
        const char* how;
        bool root;  // the root window itself, not one of the test's
        std::vector<std::string> args, environment;
    };
    Window own = makeWindow(1200, 600);
    const Case cases[] = {
        {"--window-id decimal", false, {"--window-id", std::to_string(own)}, {"XSCREENSAVER_WINDOW"}},
        {"--window-id hex", false, {"--window-id", hex(own)}, {"XSCREENSAVER_WINDOW"}},
        {"--root with XSCREENSAVER_WINDOW", false, {"--root"}, {"XSCREENSAVER_WINDOW=" + hex(own)}},
        {"--root alone", true, {"--root"}, {"XSCREENSAVER_WINDOW"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Window target = c.root ? DefaultRootWindow(x.display) : own;
        if (c.root) {
            XUnmapWindow(x.display, own);  // the whole root is the picture's
            XSync(x.display, False);
        }
        std::set<Window> before = topLevelWindows(x.display);
        auto program = start(c.args, c.environment);
        Screenshot shot;
        int first = grabFrame(x.display, target, shot, 140);
        keep(shot, c.root ? "root" : "window");
        ASSERT_GT(first, 0) << "the window shows no frame of the run; the program said: " << program->errors();
        // The 1200 x 600 window holds an 800 x 600 picture between black bars, sharply enlarged.
        std::string why;
        EXPECT_TRUE(isSharpPicture(shot, why)) << why;
        EXPECT_EQ(topLevelWindows(x.display), before) << "the program made a window of its own";
        // Neither the keyboard nor the pointer is held: the test can take both.
        Window root = DefaultRootWindow(x.display);
        EXPECT_EQ(XGrabKeyboard(x.display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
        XUngrabKeyboard(x.display, CurrentTime);
        EXPECT_EQ(XGrabPointer(x.display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                               CurrentTime),
                  GrabSuccess);
        XUngrabPointer(x.display, CurrentTime);
        XSync(x.display, False);
        // Keys typed on the window are the user's way back to the screensaver, never the demo's:
        // its run goes on undisturbed, no screenshot is saved, no fullscreen is asked for.
        ASSERT_TRUE(typeKeys(x.name(), target, {"x", "space", "Escape", "Print", "alt+Return"}));
        int later = grabFrame(x.display, target, shot, first + 71);
        EXPECT_GT(later, first + 70) << "the run stopped or was disturbed by the keys; the program said: "
                                     << program->errors();
        EXPECT_FALSE(fs::exists(directory.path + "/emberflow-0001.png")) << "a key saved a screenshot";
        EXPECT_FALSE(program->exited()) << program->errors();
        kill(program->id(), SIGTERM);
        int64_t sent = monotonicMicroseconds();
        ASSERT_TRUE(program->waitForExit(5000));
        EXPECT_LT(static_cast<double>(monotonicMicroseconds() - sent) / 1e6, 1.0);
        EXPECT_EQ(program->status(), 0) << program->errors();
        EXPECT_EQ(program->output(), "");
        EXPECT_EQ(program->errors(), "");
    }
}

TEST_F(ScreensaverTest, AWindowThatIsNotThereEndsWithOneLineAndStatus1) {
    auto program = start({"--window-id", "0x7ffffff"}, {"XSCREENSAVER_WINDOW"});
    ASSERT_TRUE(program->waitForExit(20000));
    EXPECT_EQ(program->status(), 1);
    std::string errors = program->errors();
    EXPECT_NE(errors.find("the X display has no window 0x7ffffff"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

// xscreensaver 6 runs the hack as the user, in the user's home, through xscreensaver-gfx; it
// launches no hack for root, so the user here is nobody with a home of the test's.
TEST_F(ScreensaverTest, UnderARealXscreensaverTheFireFillsTheScreenUntilTheUserIsBack) {
    for (const char* tool : {"xscreensaver", "xscreensaver-command", "setpriv"})
        if (!findProgramOnPath(tool)) GTEST_SKIP() << tool << " is not installed (Debian's xscreensaver)";
    passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    std::string home = directory.path + "/home";
    fs::create_directory(home);
    // The hack's line: the built program with --root, and the fire.dat of the test.
    std::ofstream(home + "/.xscreensaver") << "mode: one\n"
                                           << "selected: 0\n"
                                           << "timeout: 0:30:00\n"
                                           << "lock: False\n"
                                           << "fade: False\n"
                                           << "unfade: False\n"
                                           << "splash: False\n"
                                           << "programs: emberflow --root --image " << directory.path << "/fire.dat\n";
    // The program is found through PATH, as the hacks are.
    fs::create_symlink(EMBERFLOW_BINARY, home + "/emberflow");
    for (const std::string& path : {directory.path, home, home + "/.xscreensaver"})
        ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << path;
    auto asNobody = [&](std::vector<std::string> command) {
        std::vector<std::string> args = {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                                         "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
        args.insert(args.end(), command.begin(), command.end());
        return Launch{
            args, home,
            programEnvironment({"DISPLAY=" + x.name(), "HOME=" + home, "USER=nobody", "LOGNAME=nobody",
                                "PATH=" + home + ":/usr/bin:/bin", "WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW"})};
    };
    Process daemon(asNobody({"xscreensaver", "-no-splash", "-verbose"}));
    // The daemon answers xscreensaver-command once it is up.
    int64_t end = monotonicMicroseconds() + 30'000'000;
    while (runProgram(asNobody({"xscreensaver-command", "-version"})).status != 0) {
        ASSERT_LT(monotonicMicroseconds(), end) << "xscreensaver did not start: " << daemon.errors();
        ASSERT_FALSE(daemon.waitForExit(0)) << "xscreensaver ended: " << daemon.errors();
        sleepMilliseconds(100);
    }
    Outcome activated = runProgram(asNobody({"xscreensaver-command", "-activate"}));
    ASSERT_EQ(activated.status, 0) << activated.err;
    // The screen as the user sees it: the fire, a frame of the run, at the screen's 4:3.
    // Two seconds into the run, the fire is up.
    Window root = DefaultRootWindow(x.display);
    Screenshot shot;
    int frame = grabFrame(x.display, root, shot, 140);
    keep(shot, "screen");
    EXPECT_GE(frame, 140) << "the screen shows no frame of the fire; xscreensaver said: " << daemon.errors();
    Outcome deactivated = runProgram(asNobody({"xscreensaver-command", "-deactivate"}));
    EXPECT_EQ(deactivated.status, 0) << deactivated.err;
    // Back to the desktop: xscreensaver ends the hack (with SIGTERM), and the fire is gone.
    end = monotonicMicroseconds() + 20'000'000;
    while (!hacksRunning(nobody->pw_uid).empty() && monotonicMicroseconds() < end) sleepMilliseconds(50);
    EXPECT_TRUE(hacksRunning(nobody->pw_uid).empty()) << "the fire still burns after -deactivate";
    kill(daemon.id(), SIGTERM);
    daemon.waitForExit(10000);
    std::string log = daemon.errors();
    EXPECT_EQ(log.find("emberflow: "), std::string::npos) << "the hack complained: " << log;
}

}  // namespace
