// Writing the trace's lines, with the hashing spread over a few threads.
#include "platform/record/trace.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/common/trace_line.h"
#include "platform/record/report.h"

namespace {

// Line n (from 0) is hashed when its slot's stamp is n + 1.
constexpr uint32_t STOP = UINT32_MAX;
constexpr uint32_t hashed(uint32_t line) { return line + 1; }

// A line comes every few tens of microseconds, much sooner than a sleeping thread is woken on
// many machines (virtual ones above all), so a thread that waits looks again and again for this
// long before it sleeps. It looks without a pause instruction, which a virtual machine may take
// for a stalled lock and answer by handing the processor to another.
constexpr auto LOOK_FOR = std::chrono::microseconds(100);
// The last hasher awake looks longer, so that the frame loop seldom has to wake one.
constexpr auto LAST_LOOKS_FOR = std::chrono::microseconds(2000);

int processorsAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

}  // namespace

static_assert(TEXT_PAGE_SIZE <= SCREEN_SIZE);

template <typename Ready>
void Trace::Bell::await(const std::atomic<uint32_t>& value, Ready ready, std::chrono::microseconds lookFor) {
    auto until = std::chrono::steady_clock::now() + lookFor;
    for (int looks = 1; !ready(value.load(std::memory_order_acquire)); ++looks) {
        if (looks % 256 != 0 || std::chrono::steady_clock::now() < until) continue;
        std::unique_lock<std::mutex> lock(mutex);
        // Sequentially consistent with the store and the load in ring(): either the ringer sees
        // a sleeper, or the sleeper sees what the ringer stored.
        sleepers.fetch_add(1);
        while (!ready(value.load())) condition.wait(lock);
        sleepers.fetch_sub(1);
        return;
    }
}

// Called after a store to what the sleepers wait on. Each thread woken costs the ringer time, so
// ringOne wakes one; the hashers wake each other while lines wait.
void Trace::Bell::ring(bool all) {
    if (sleepers.load() == 0) return;
    // Taking the lock orders the wake-up after a sleeper's last look.
    { std::lock_guard<std::mutex> lock(mutex); }
    if (all)
        condition.notify_all();
    else
        condition.notify_one();
}

Trace::~Trace() { stop(); }

bool Trace::open(const std::string& path) {
    toStandardOutput_ = path == "-";
    path_ = toStandardOutput_ ? "standard output" : path;
    file_ = toStandardOutput_ ? stdout : std::fopen(path.c_str(), "wbe");
    if (!file_) {
        reportProblem("cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    int hashers = std::min(MAX_HASHERS, processorsAvailable() - 1);
    if (hashers <= 0) return true;
    slots_ = std::make_unique<Slot[]>(RING_SLOTS);
    // The ring's pages are touched now, not during the frames.
    for (int i = 0; i < RING_SLOTS; ++i) std::memset(slots_[i].bytes, 0, sizeof slots_[i].bytes);
    awakeHashers_.store(hashers);
    for (int i = 0; i < hashers; ++i) hashers_.emplace_back(&Trace::hashLines, this);
    return true;
}

// Takes the next line not yet taken, if it has been given, and hashes it; false when there is none.
bool Trace::hashNext(uint32_t given) {
    uint32_t n = taken_.load();
    do {
        if (n >= given) return false;
    } while (!taken_.compare_exchange_weak(n, n + 1));
    Slot& slot = slots_[n % RING_SLOTS];
    sha256Hex(slot.bytes, slot.size, slot.line.hash);
    slot.stamp.store(hashed(n));
    lineHashed_.ring(true);
    return true;
}

void Trace::hashLines() {
    for (;;) {
        uint32_t given = published_.load(std::memory_order_acquire);
        if (given == STOP) return;
        // Another sleeping hasher is woken while more than one line waits (as a difference, since
        // the lines taken may by now pass those given when this thread looked).
        if (static_cast<int32_t>(given - taken_.load()) > 1) lineGiven_.ring(false);
        if (hashNext(given)) continue;
        bool last = awakeHashers_.fetch_sub(1) == 1;
        lineGiven_.await(
            published_, [given](uint32_t now) { return now != given; }, last ? LAST_LOOKS_FOR : LOOK_FOR);
        awakeHashers_.fetch_add(1);
    }
}

void Trace::add(const Line& line, const uint8_t* bytes, size_t size) {
    if (hashers_.empty()) {
        Line now = line;
        sha256Hex(bytes, size, now.hash);
        writeLine(now);
        return;
    }
    // When the ring has come round, the line that held the slot is written first.
    if (given_ - written_ == RING_SLOTS) writeOldest();
    Slot& slot = slots_[given_ % RING_SLOTS];
    slot.line = line;
    slot.size = size;
    std::memcpy(slot.bytes, bytes, size);
    published_.store(++given_);
    if (given_ - taken_.load() >= WAKE_AT) lineGiven_.ring(false);
}

void Trace::writeOldest() {
    const Slot& slot = slots_[written_ % RING_SLOTS];
    uint32_t wanted = hashed(written_);
    // Rather than wait, the frame loop hashes the lines no hasher has taken yet; once all are
    // taken, the oldest is being hashed and will soon be ready.
    while (slot.stamp.load() != wanted && hashNext(given_)) {}
    lineHashed_.await(
        slot.stamp, [wanted](uint32_t stamp) { return stamp == wanted; }, LOOK_FOR);
    writeLine(slot.line);
    ++written_;
}

void Trace::writeLine(const Line& line) {
    char text[TRACE_LINE_SIZE];
    if (line.fade)
        formatFadeLine(text, line.number, line.hash, line.entry);
    else
        formatFrameLine(text, line.number, line.hash, line.vsync);
    std::fputs(text, file_);
    std::fputc('\n', file_);
}

void Trace::addFrame(long number, const uint8_t* screen, int vsync) {
    Line line;
    line.number = number;
    line.vsync = vsync;
    add(line, screen, SCREEN_SIZE);
}

void Trace::addFadeStep(int step, const uint8_t* textPage, const uint8_t entry[3]) {
    Line line;
    line.fade = true;
    line.number = step;
    std::memcpy(line.entry, entry, sizeof line.entry);
    add(line, textPage, TEXT_PAGE_SIZE);
}

bool Trace::failed() const { return file_ && std::ferror(file_); }

void Trace::stop() {
    if (hashers_.empty()) return;
    // Every hasher waits for published_ to change, or looks at it before it waits.
    published_.store(STOP);
    lineGiven_.ring(true);
    for (std::thread& hasher : hashers_) hasher.join();
    hashers_.clear();
}

bool Trace::finish() {
    if (!file_) return true;
    while (written_ != given_) writeOldest();
    stop();
    bool ok = !std::ferror(file_);
    if ((toStandardOutput_ ? std::fflush(file_) : std::fclose(file_)) != 0) ok = false;
    file_ = nullptr;
    if (!ok) reportProblem("writing %s failed", path_.c_str());
    return ok;
}
