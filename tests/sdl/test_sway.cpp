// Starting the tests' headless sway as nobody, asking it about windows, grabbing and typing.
#include "test_sway.h"

#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/common/program_files.h"
#include "support/png_reader.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

// Just enough of JSON for swaymsg's tree: objects, arrays, strings, numbers, true, false, null.
struct Json {
    // kind tells which of the fields below holds the value; the others keep their defaults.
    enum Kind { NullKind, BoolKind, NumberKind, StringKind, ArrayKind, ObjectKind } kind = NullKind;
    double number = 0;
    bool boolean = false;
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;
    // Searches in file order, so the first of duplicate names wins. Anything but an object has no
    // members and gives nullptr. The pointer is good only while this value lives unchanged.
    const Json* member(const std::string& name) const {
        for (const auto& [key, value] : members)
            if (key == name) return &value;
        return nullptr;
    }
    // A missing member and one that is not a number both read as 0.
    double numberOf(const std::string& name) const {
        const Json* m = member(name);
        return m ? m->number : 0;
    }
};

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : s_(text) {}
    // Recursive descent: reads one value from at_ and leaves at_ just behind it, calling itself
    // for keys, members and items. On false, out may be partly filled. Text after the outermost
    // value is not looked at.
    bool read(Json& out) {
        skip();
        if (at_ >= s_.size()) return false;
        char c = s_[at_];
        if (c == '{') {
            out.kind = Json::ObjectKind;
            ++at_;
            skip();
            // The empty object has to be caught here, since the loop below insists on a key.
            if (peek('}')) return ++at_, true;
            for (;;) {
                Json key, value;
                // The order of these tests is the grammar: each read moves at_ on, and the first
                // failure stops the rest.
                if (!read(key) || key.kind != Json::StringKind || !expect(':') || !read(value)) return false;
                out.members.emplace_back(key.text, std::move(value));
                skip();
                if (peek(',')) {
                    ++at_;
                    continue;
                }
                return expect('}');
            }
        }
        if (c == '[') {
            out.kind = Json::ArrayKind;
            ++at_;
            skip();
            if (peek(']')) return ++at_, true;
            for (;;) {
                Json item;
                if (!read(item)) return false;
                out.items.push_back(std::move(item));
                skip();
                if (peek(',')) {
                    ++at_;
                    continue;
                }
                return expect(']');
            }
        }
        if (c == '"') {
            out.kind = Json::StringKind;
            // A backslash is dropped and the character after it taken as it is, so an escaped
            // quote joins the text without ending it.
            for (++at_; at_ < s_.size() && s_[at_] != '"'; ++at_) {
                if (s_[at_] == '\\' && ++at_ < s_.size() && s_[at_] == 'u') {
                    // From the 'u', four steps reach the last hex digit; the loop's own ++at_ then
                    // passes it.
                    at_ += 4;  // sway's names here are plain; the character itself is not needed
                    out.text += '?';
                    continue;
                }
                out.text += s_[at_];
            }
            // True when the loop stopped at a closing quote, which is stepped over; false when the
            // text ran out first.
            return at_++ < s_.size();
        }
        for (const char* word : {"true", "false", "null"})
            if (s_.compare(at_, std::strlen(word), word) == 0) {
                out.kind = word[0] == 'n' ? Json::NullKind : Json::BoolKind;
                out.boolean = word[0] == 't';
                at_ += std::strlen(word);
                return true;
            }
        size_t used = 0;
        try {
            // stod wants a string of its own; the cut at 32 characters avoids copying the rest of
            // the tree for each number. It throws when no number starts here, which makes the read
            // fail.
            out.number = std::stod(s_.substr(at_, 32), &used);
        } catch (...) {
            return false;
        }
        out.kind = Json::NumberKind;
        at_ += used;
        return used > 0;
    }

private:
    void skip() {
        while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
    }
    bool peek(char c) const { return at_ < s_.size() && s_[at_] == c; }
    bool expect(char c) {
        skip();
        return peek(c) && (++at_, true);
    }
    // A reference, so the text must outlive the reader.
    const std::string& s_;
    size_t at_ = 0;
};

// Depth first, the node itself before its children and tiled children before floating ones; the
// first match wins. A null app_id is passed over by the kind test. The result points into the tree
// and lasts only as long as it.
const Json* findApp(const Json& node, const std::string& appId) {
    if (const Json* app = node.member("app_id"); app && app->kind == Json::StringKind && app->text == appId)
        return &node;
    for (const char* list : {"nodes", "floating_nodes"})
        if (const Json* children = node.member(list))
            for (const Json& child : children->items)
                if (const Json* found = findApp(child, appId)) return found;
    return nullptr;
}

// nobody's user and group ids, which own the compositor's runtime folder.
bool nobody(uid_t& uid, gid_t& gid) {
    passwd* entry = getpwnam("nobody");
    if (!entry) return false;
    uid = entry->pw_uid;
    gid = entry->pw_gid;
    return true;
}

}  // namespace

// Each stage that fails sets problem and returns. running() looks at socketName_ alone, so that is
// filled only once sway has answered, and emptied again if the keyboard fails.
Sway::Sway(int scale, const std::string& extraConfig) {
    for (const char* tool : {"sway", "swaymsg", "grim", "wtype", "setpriv"})
        if (!findProgramOnPath(tool)) {
            problem = std::string(tool) + " is not installed (Debian's sway, grim, wtype, util-linux)";
            return;
        }
    uid_t uid;
    gid_t gid;
    if (!nobody(uid, gid)) {
        problem = "there is no user nobody to run sway as";
        return;
    }
    char pattern[] = "/tmp/emberflow-sway-XXXXXX";
    if (!mkdtemp(pattern)) {
        problem = "cannot make a runtime folder";
        return;
    }
    runtime_ = pattern;
    // The stream is a temporary: it closes at the end of this statement, so the file is complete
    // before sway reads it.
    std::ofstream(runtime_ + "/config") << "xwayland disable\n"
                                        << "default_border none\n"
                                        << "output HEADLESS-1 resolution 1280x1024 scale " << scale << "\n"
                                        << extraConfig << "\n";
    // mkdtemp gives the folder mode 0700 for its maker, so nobody could not enter it without this
    // change of owner.
    if (chown(runtime_.c_str(), uid, gid) != 0 || chown((runtime_ + "/config").c_str(), uid, gid) != 0) {
        problem = "cannot give the runtime folder to nobody";
        return;
    }
    Launch launch;
    // setpriv drops the ids and groups and then execs sway in its own place, so the pid signalled
    // later is sway's.
    launch.args = {"setpriv",
                   "--reuid=" + std::to_string(uid),
                   "--regid=" + std::to_string(gid),
                   "--clear-groups",
                   "sway",
                   "--config",
                   runtime_ + "/config"};
    launch.folder = runtime_;
    launch.environment = {
        "XDG_RUNTIME_DIR=" + runtime_, "HOME=" + runtime_, "WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
        "WLR_LIBINPUT_NO_DEVICES=1",   "DISPLAY",          "WAYLAND_DISPLAY",       "SWAYSOCK"};
    sway_ = std::make_unique<Process>(launch);
    // sway is ready once both its Wayland socket and its IPC socket are there.
    int64_t end = monotonicMicroseconds() + 30'000'000;
    std::string wayland, ipc;
    // waitForExit(0) only polls, so a sway that dies at once ends the wait early instead of using
    // up the 30 seconds.
    while (sway_->started() && !sway_->waitForExit(0) && monotonicMicroseconds() < end) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(runtime_, error)) {
            std::string name = entry.path().filename();
            // The test for a dot passes over the lock file beside the socket, such as
            // wayland-1.lock next to wayland-1.
            if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos && entry.is_socket())
                wayland = name;
            if (name.rfind("sway-ipc.", 0) == 0 && entry.is_socket()) ipc = entry.path();
        }
        if (!wayland.empty() && !ipc.empty()) break;
        sleepMilliseconds(20);
    }
    if (wayland.empty() || ipc.empty()) {
        problem = "sway did not start: " + sway_->errors().substr(0, 2000);
        return;
    }
    // message() passes this path to swaymsg, so it must be set before the first question below.
    ipcSocket_ = ipc;
    // The output's configuration is applied once sway answers its first message.
    end = monotonicMicroseconds() + 30'000'000;
    while (message({"-t", "get_outputs"}).find("HEADLESS-1") == std::string::npos) {
        if (monotonicMicroseconds() >= end) {
            problem = "sway does not answer swaymsg";
            return;
        }
        sleepMilliseconds(20);
    }
    // environment() reads this, so it must be set before the keyboard's settings are made.
    socketName_ = wayland;
    Launch keyboard;
    keyboard.args = {"wtype", "-"};
    keyboard.environment = environment();
    keyboard.columns = 80;
    keyboard.rows = 24;
    keyboard_ = std::make_unique<Process>(keyboard);
    end = monotonicMicroseconds() + 30'000'000;
    // Programs started before the seat has a keyboard could miss it, so the constructor returns
    // only when sway lists one.
    while (message({"-t", "get_inputs"}).find("\"keyboard\"") == std::string::npos) {
        if (monotonicMicroseconds() >= end || keyboard_->waitForExit(0)) {
            problem = "wtype's keyboard did not come: " + keyboard_->errors();
            // sway itself still runs here, but the empty name makes running() false; the
            // destructor still stops it.
            socketName_.clear();
            return;
        }
        sleepMilliseconds(20);
    }
}

Sway::~Sway() {
    // The keyboard is a client of sway, so it goes first. The folder is removed last, after sway
    // has had up to 5 seconds to end on SIGTERM.
    keyboard_.reset();
    if (sway_ && sway_->started() && !sway_->exited()) {
        kill(sway_->id(), SIGTERM);
        sway_->waitForExit(5000);
    }
    std::error_code ignored;
    if (!runtime_.empty() && !std::getenv("EMBERFLOW_KEEP_TEST_FILES")) fs::remove_all(runtime_, ignored);
}

std::vector<std::string> Sway::environment() const {
    return {"XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY=" + socketName_, "SWAYSOCK=" + ipcSocket_, "DISPLAY"};
}

std::string Sway::message(const std::vector<std::string>& arguments) const {
    Launch launch;
    launch.args = {"swaymsg", "--socket", ipcSocket_};
    launch.args.insert(launch.args.end(), arguments.begin(), arguments.end());
    launch.environment = {"XDG_RUNTIME_DIR=" + runtime_};
    Outcome outcome = runProgram(launch);
    // Failure looks the same as no output, so the polling loops simply find nothing and ask again.
    return outcome.status == 0 ? outcome.out : std::string();
}

Sway::View Sway::findView(const std::string& appId) const {
    View view;
    std::string tree = message({"-r", "-t", "get_tree"});
    Json root;
    // root holds its own copies of the strings, and must stay alive while node, rect and visible
    // point into it.
    if (tree.empty() || !JsonReader(tree).read(root)) return view;
    const Json* node = findApp(root, appId);
    if (!node) return view;
    const Json* rect = node->member("rect");
    const Json* visible = node->member("visible");
    // A window that is in the tree but not visible counts as not found, so waitForView keeps
    // waiting for it.
    if (!rect || !visible || !visible->boolean) return view;
    view.found = true;
    view.x = static_cast<int>(rect->numberOf("x"));
    view.y = static_cast<int>(rect->numberOf("y"));
    view.width = static_cast<int>(rect->numberOf("width"));
    view.height = static_cast<int>(rect->numberOf("height"));
    view.fullscreen = node->numberOf("fullscreen_mode") != 0;
    view.pid = static_cast<int>(node->numberOf("pid"));
    return view;
}

Sway::View Sway::waitForView(const std::string& appId, int timeoutMilliseconds) const {
    int64_t end = monotonicMicroseconds() + int64_t{timeoutMilliseconds} * 1000;
    // Looks once before checking the clock, so even a timeout of 0 can find a view.
    do {
        View view = findView(appId);
        if (view.found) return view;
        sleepMilliseconds(20);
    } while (monotonicMicroseconds() < end);
    return {};
}

Screenshot Sway::grab(const View& view) const {
    Screenshot shot;
    // The process id keeps test processes apart; grabs within one process reuse the name, so they
    // must not overlap.
    std::string path = runtime_ + "/grab-" + std::to_string(getpid()) + ".png";
    Launch launch;
    // The area is in logical pixels: a 960x720 view at 160,152 becomes "160,152 960x720". Level 0
    // skips compression, which shortens the run and so narrows the uncertainty below.
    launch.args = {"grim",
                   "-t",
                   "png",
                   "-l",
                   "0",
                   "-g",
                   std::to_string(view.x) + "," + std::to_string(view.y) + " " + std::to_string(view.width) + "x" +
                       std::to_string(view.height),
                   path};
    launch.environment = environment();
    int64_t before = monotonicMicroseconds();
    Outcome outcome = runProgram(launch);
    int64_t after = monotonicMicroseconds();
    DecodedPng png;
    std::string problem;
    // Colour type 2 with depth 8 is plain RGB, three bytes a pixel, which the packing loop relies
    // on. Any failure returns the shot as it was made, without pixels.
    if (outcome.status != 0 || !readPng(path, png, problem) || png.colourType != 2 || png.bitDepth != 8) {
        std::remove(path.c_str());
        return shot;
    }
    std::remove(path.c_str());
    // grim's picture is of the moment the compositor copies the output, within the run of grim.
    shot.takenAt = (before + after) / 2;
    // Rounded up so that the range covers the whole run: from 1000 to 1041, takenAt is 1020 and
    // the uncertainty 21, reaching 999 to 1041.
    shot.uncertainty = (after - before + 1) / 2;
    shot.width = png.width;
    shot.height = png.height;
    shot.pixels.resize(static_cast<size_t>(png.width) * static_cast<size_t>(png.height));
    // Packs each pixel as 0xRRGGBB: the bytes 255, 128, 0 become 0xFF8000.
    for (size_t i = 0; i < shot.pixels.size(); ++i)
        shot.pixels[i] =
            uint32_t{png.pixels[i * 3]} << 16 | uint32_t{png.pixels[i * 3 + 1]} << 8 | png.pixels[i * 3 + 2];
    return shot;
}

void Sway::pause(bool paused) {
    // The exited() test keeps the signal from a pid that has been reaped and may belong to another
    // process. A stopped sway acts on SIGTERM only once continued, so resume it before
    // destruction.
    if (sway_ && sway_->started() && !sway_->exited()) kill(sway_->id(), paused ? SIGSTOP : SIGCONT);
}

bool Sway::type(const std::vector<std::string>& wtypeArguments) const {
    Launch launch;
    launch.args = {"wtype"};
    launch.args.insert(launch.args.end(), wtypeArguments.begin(), wtypeArguments.end());
    launch.environment = environment();
    // True says that wtype ended well, not that the window has acted on the keys; callers wait for
    // the effect.
    return runProgram(launch).status == 0;
}
