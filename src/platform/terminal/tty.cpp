// Raw mode, signal handling and writing on a POSIX terminal.
#include "platform/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/terminal/screen_escapes.h"

namespace tty {
namespace {

constexpr int QUIT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

termios savedSettings, rawSettings;
int inputFd = -1;
// Our own open file description of the terminal, non-blocking, so that a terminal that reads
// slower than we write is noticed; the one on standard output is shared with the shell.
int outputFd = STDOUT_FILENO;
int64_t waitedNs;  // in writes, for the terminal to take more
bool active;
volatile sig_atomic_t alternateScreen;
volatile sig_atomic_t pendingQuit;
volatile sig_atomic_t pendingResize;
volatile sig_atomic_t pendingSuspend;
volatile sig_atomic_t pendingContinue;
bool terminalLost;
// A stack of its own for the crash handler, so that a stack overflow can still be reported.
alignas(16) char crashStack[64 * 1024];

// While it lives SIGTTOU is ignored: giving the terminal back from a background process group
// (as under timeout) must not stop the program. Async-signal-safe.
class BackgroundStopsIgnored {
public:
    BackgroundStopsIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGTTOU, &ignore, &saved_);
    }
    ~BackgroundStopsIgnored() { sigaction(SIGTTOU, &saved_, nullptr); }
    BackgroundStopsIgnored(const BackgroundStopsIgnored&) = delete;
    BackgroundStopsIgnored& operator=(const BackgroundStopsIgnored&) = delete;

private:
    struct sigaction saved_ {};
};

// Async-signal-safe: only write(), tcsetattr() and sigaction().
void restoreNow() {
    BackgroundStopsIgnored ignored;
    const std::string_view restore = alternateScreen ? RESTORE_FROM_ALTERNATE : RESTORE_FROM_MAIN;
    const char* text = restore.data();
    size_t left = restore.size();
    int attempts = 0;
    while (left > 0 && attempts++ < 100) {
        ssize_t n = ::write(STDOUT_FILENO, text, left);
        if (n > 0) {
            text += n;
            left -= static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            break;
        }
    }
    tcsetattr(STDOUT_FILENO, TCSANOW, &savedSettings);
    alternateScreen = 0;
}

void onQuitSignal(int signal) {
    int savedErrno = errno;
    // On the way out nothing may stop the program, not even a terminal it reads or writes from a
    // background process group: SIGTTIN and SIGTTOU are ignored from now on.
    ::signal(SIGTTIN, SIG_IGN);
    ::signal(SIGTTOU, SIG_IGN);
    if (pendingQuit != 0) {
        // A second request while the first is still being served: end right here.
        restoreNow();
        ::signal(signal, SIG_DFL);
        raise(signal);
    }
    pendingQuit = signal;
    errno = savedErrno;
}

void onResize(int) { pendingResize = 1; }
void onSuspend(int) { pendingSuspend = 1; }
void onContinue(int) { pendingContinue = 1; }

void onCrash(int signal) {
    restoreNow();
    // The handler was reset to the default action on entry; the raised signal ends the program
    // as soon as this returns (a fault instead repeats and ends it the same way).
    raise(signal);
}

void install(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

}  // namespace

bool begin() {
    if (!isatty(STDOUT_FILENO) || tcgetattr(STDOUT_FILENO, &savedSettings) != 0) return false;
    inputFd = isatty(STDIN_FILENO) ? STDIN_FILENO : open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY);

    stack_t stack{};
    stack.ss_sp = crashStack;
    stack.ss_size = sizeof crashStack;
    sigaltstack(&stack, nullptr);
    // No SA_RESTART: a sleep or a write that a quit signal interrupts returns at once.
    for (int signal : QUIT_SIGNALS) install(signal, onQuitSignal, 0);
    install(SIGWINCH, onResize, SA_RESTART);
    install(SIGTSTP, onSuspend, SA_RESTART);
    install(SIGCONT, onContinue, SA_RESTART);
    for (int signal : CRASH_SIGNALS) install(signal, onCrash, SA_RESETHAND | SA_ONSTACK);

    termios raw = savedSettings;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    // Reads return what is waiting, or nothing, at once: input that never blocks, without
    // setting O_NONBLOCK on a file description that the shell shares.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDOUT_FILENO, TCSANOW, &raw);
    rawSettings = raw;
    if (const char* name = ttyname(STDOUT_FILENO)) {
        int fd = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) outputFd = fd;
    }
    active = true;
    return true;
}

void keepKeysForShell() {
    // Ctrl+C and Ctrl+Z are the terminal's signals again, now that the keys are not read.
    rawSettings.c_lflag |= ISIG;
    if (active) tcsetattr(STDOUT_FILENO, TCSANOW, &rawSettings);
}

void raiseSuspend() { pendingSuspend = 1; }

bool canWrite() {
    pollfd wait{outputFd, POLLOUT, 0};
    return poll(&wait, 1, 0) > 0 && (wait.revents & POLLOUT);
}

bool takeSuspend() {
    if (!pendingSuspend) return false;
    pendingSuspend = 0;
    return true;
}

bool takeContinue() {
    if (!pendingContinue) return false;
    pendingContinue = 0;
    // A shell may have set its own modes while we were stopped.
    if (active) tcsetattr(STDOUT_FILENO, TCSANOW, &rawSettings);
    return true;
}

namespace {

// Puts the terminal back as begin() found it, as every way out but a crash does.
void restore() {
    BackgroundStopsIgnored ignored;
    const std::string_view text = alternateScreen ? RESTORE_FROM_ALTERNATE : RESTORE_FROM_MAIN;
    writeAll(text.data(), text.size());
    alternateScreen = 0;
    // Keys typed while the demo no longer read them are left for the shell.
    tcsetattr(STDOUT_FILENO, TCSADRAIN, &savedSettings);
}

}  // namespace

int64_t suspend() {
    if (!active) return 0;
    restore();
    const int64_t stoppedAt = monotonicNs();
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // stopped here until the shell continues us
    install(SIGTSTP, onSuspend, SA_RESTART);
    tcsetattr(STDOUT_FILENO, TCSANOW, &rawSettings);
    pendingContinue = 0;
    pendingSuspend = 0;
    return monotonicNs() - stoppedAt;
}

void end() {
    if (!active) return;
    active = false;
    restore();
}

void setAlternateScreen(bool on) { alternateScreen = on ? 1 : 0; }

bool writeAll(const char* data, size_t size) {
    while (size > 0 && !terminalLost) {
        ssize_t n = ::write(outputFd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait{outputFd, POLLOUT, 0};
            const int64_t before = monotonicNs();
            // A terminal that takes nothing for seconds while the program is asked to end is given up.
            if (poll(&wait, 1, 1000) == 0 && pendingQuit != 0) terminalLost = true;
            waitedNs += monotonicNs() - before;
        } else {
            terminalLost = true;
        }
    }
    return !terminalLost;
}

bool lost() { return terminalLost; }

int64_t takeWaitedNs() {
    const int64_t waited = waitedNs;
    waitedNs = 0;
    return waited;
}

bool cellPixels(int& width, int& height) {
    winsize w{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) != 0 || w.ws_col == 0 || w.ws_row == 0 || w.ws_xpixel == 0 ||
        w.ws_ypixel == 0)
        return false;
    width = w.ws_xpixel / w.ws_col;
    height = w.ws_ypixel / w.ws_row;
    return width > 0 && height > 0;
}

size_t readAnswer(uint8_t* buffer, size_t capacity, int64_t untilNs) {
    if (inputFd < 0) return 0;
    while (true) {
        const int64_t left = untilNs - monotonicNs();
        if (left <= 0) return 0;
        pollfd wait{inputFd, POLLIN, 0};
        int ready = poll(&wait, 1, static_cast<int>(left / 1'000'000 + 1));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return 0;
        ssize_t n = ::read(inputFd, buffer, capacity);
        if (n > 0) return static_cast<size_t>(n);
        if (n < 0 && errno != EINTR && errno != EAGAIN) return 0;
    }
}

bool size(int& columns, int& rows) {
    winsize w{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) != 0 || w.ws_col == 0 || w.ws_row == 0) return false;
    columns = w.ws_col;
    rows = w.ws_row;
    return true;
}

size_t readInput(uint8_t* buffer, size_t capacity) {
    if (inputFd < 0) return 0;
    ssize_t n = ::read(inputFd, buffer, capacity);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

int quitSignal() { return pendingQuit; }

bool takeResize() {
    if (!pendingResize) return false;
    pendingResize = 0;
    return true;
}

void quitBySignal(int signal) {
    end();
    ::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal);
}

int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void sleepUntil(int64_t timeNs) {
    timespec until{};
    until.tv_sec = timeNs / 1'000'000'000;
    until.tv_nsec = timeNs % 1'000'000'000;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

}  // namespace tty
