// Every program with an image it cannot read: fire.dat in none of the folders it looks in, an
// --image that does not exist, and one that is a picture it cannot decode. Each ends with status 1,
// shows the demo's own message in text mode, names the file on standard error, and leaves nothing
// behind: no recording, no window, no terminal left in the demo's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pty_session.h"
#include "support/process.h"
#include "support/scratch.h"
#include "vt_model.h"
#ifdef EMBERFLOW_WINDOW_PROGRAM
#include "test_x_server.h"
#endif

namespace {

namespace fs = std::filesystem;

// What a run left to be seen.
struct Seen {
    int status = -1;
    std::string message;                 // what the demo showed: the first line of its text page
    std::string errors;                  // standard error
    std::vector<std::string> leftovers;  // whatever it left behind that a run without an image must not
};

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The leak checker's statistics stay out of the standard error the tests read.
std::string leakOptions() {
    const char* options = std::getenv("LSAN_OPTIONS");
    return std::string("LSAN_OPTIONS=") + (options ? options : "") + ":print_suppressions=0";
}

Seen runRecorder(const fs::path& folder, const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {EMBERFLOW_RECORDER};
    args.insert(args.end(), arguments.begin(), arguments.end());
    for (const char* output : {"--trace=trace.txt", "--raw=raw.bin", "--png=png", "--gif=run.gif", "--video=run.mp4"}) {
        std::string option = output;
        args.push_back(option.substr(0, option.find('=')));
        args.push_back(option.substr(option.find('=') + 1));
    }
    std::vector<std::string> before;
    for (const auto& entry : fs::directory_iterator(folder)) before.push_back(entry.path().filename().string());
    Outcome run = runProgram(args, folder.string(), {leakOptions()});
    Seen seen{run.status, firstLine(run.out), run.err, {}};
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (std::find(before.begin(), before.end(), name) == before.end()) seen.leftovers.push_back(name);
    }
    return seen;
}

Seen runTerminal(const fs::path& folder, const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {EMBERFLOW_TERM_PROGRAM};
    args.insert(args.end(), arguments.begin(), arguments.end());
    PtySession s = runInPty(args, 80, 24, folder.string(), {"COLORTERM=truecolor", leakOptions()}, {}, 20);
    Seen seen;
    seen.status = s.exited ? s.exitStatus : -1;
    VtModel vt(80, 24);
    vt.feed(s.output);
    std::u32string row = vt.rowText(0);
    for (char32_t c : row.substr(0, row.find_last_not_of(U' ') + 1)) seen.message += static_cast<char>(c);
    // Standard error is the same terminal: its line comes after the demo's page.
    seen.errors = s.output;
    if (!vt.errors().empty())
        seen.leftovers.push_back("a sequence the model terminal does not know: " + vt.errors().front());
    if (vt.alternateScreen()) seen.leftovers.push_back("the alternate screen");
    if (!vt.cursorVisible()) seen.leftovers.push_back("a hidden cursor");
    if (vt.synchronized()) seen.leftovers.push_back("synchronized output");
    if (!(vt.penForeground() == VtColour{})) seen.leftovers.push_back("a colour");
    return seen;
}

#ifdef EMBERFLOW_WINDOW_PROGRAM
Seen runWindow(const fs::path& folder, const std::vector<std::string>& arguments) {
    XServer x;
    if (!x.running()) {
        ADD_FAILURE() << x.problem;
        return {};
    }
    // Every window made on this server, shown or not, is a child of its root.
    XSelectInput(x.display, DefaultRootWindow(x.display), SubstructureNotifyMask);
    XSync(x.display, False);
    std::vector<std::string> args = {EMBERFLOW_WINDOW_PROGRAM};
    args.insert(args.end(), arguments.begin(), arguments.end());
    Process program(Launch{args, folder.string(), {"DISPLAY=" + x.name(), "WAYLAND_DISPLAY", leakOptions()}});
    Seen seen;
    if (!program.waitForExit(20000)) {
        seen.leftovers.push_back("a program still running");
        return seen;
    }
    seen.status = program.status();
    seen.message = firstLine(program.output());
    seen.errors = program.errors();
    XSync(x.display, False);
    while (XPending(x.display)) {
        XEvent event;
        XNextEvent(x.display, &event);
        if (event.type == CreateNotify) seen.leftovers.push_back("a window");
    }
    return seen;
}
#endif

struct Program {
    const char* name;
    std::function<Seen(const fs::path&, const std::vector<std::string>&)> run;
    const char* written;  // what follows the problem on the recorder's line
};

std::vector<Program> programs() {
    std::vector<Program> list = {{"emberflow-record", runRecorder, "; nothing is written"},
                                 {"emberflow-term", runTerminal, ""}};
#ifdef EMBERFLOW_WINDOW_PROGRAM
    list.push_back({"emberflow", runWindow, ""});
#endif
    return list;
}

TEST(UnreadableImage, EveryProgramEndsWithStatus1TheMessageTheFileAndNothingLeft) {
    const std::string brokenPng = std::string("\x89PNG\r\n\x1a\n", 8) + "not the rest of a PNG";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string problem;  // after "PROGRAM: "; %F stands for the test's folder
    };
    const Case cases[] = {
        {"no fire.dat anywhere", {}, "found no fire.dat: looked for it as %F/fire.dat and "},
        {"--image that does not exist",
         {"--image", "/nonexistent"},
         "/nonexistent cannot be read: No such file or directory"},
        {"--image that is a folder", {"--image", "%F"}, "%F cannot be read: Is a directory"},
        {"--image that is a broken PNG", {"--image", "broken.png"}, "broken.png is not a readable PNG: "},
    };
    for (const Program& program : programs())
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(program.name) + ", " + c.what);
            fs::path folder = scratch(std::string("unreadable-") + program.name);
            writeFile(folder / "broken.png", brokenPng);
            auto expand = [&folder](std::string text) {
                for (size_t at; (at = text.find("%F")) != std::string::npos;) text.replace(at, 2, folder.string());
                return text;
            };
            std::vector<std::string> arguments;
            for (const std::string& a : c.arguments) arguments.push_back(expand(a));
            Seen seen = program.run(folder, arguments);
            EXPECT_EQ(seen.status, 1);
            EXPECT_EQ(seen.message, "fire.dat not found");
            std::string problem = std::string(program.name) + ": " + expand(c.problem);
            EXPECT_NE(seen.errors.find(problem), std::string::npos) << seen.errors;
            // The recorder's and the window's standard error hold that one line and nothing else.
            if (std::string(program.name) != "emberflow-term") {
                EXPECT_EQ(seen.errors.rfind(problem, 0), 0u) << seen.errors;
                EXPECT_EQ(lineCount(seen.errors), 1) << seen.errors;
                const std::string written = program.written;
                if (!written.empty() && seen.errors.size() > written.size()) {
                    EXPECT_EQ(seen.errors.substr(seen.errors.size() - 1 - written.size()), written + "\n");
                }
            }
            for (const std::string& left : seen.leftovers) ADD_FAILURE() << "left behind: " << left;
        }
}

}  // namespace
