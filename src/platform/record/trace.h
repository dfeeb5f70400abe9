// The recorder's trace: a line for each frame with the SHA-256 of its screen, then a line for
// each fade step of the exit screen.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/record/sha256.h"
#include "vga/host.h"

// The lines (platform/common/trace_line.h), in the order of the run: a frame line for each frame,
// then a fade line for each fade step of the exit screen.
//
// Hashing a screen takes several times as long as running the frame that drew it, so a few
// threads hash beside the frames: each screen is copied into a ring of buffers made before the
// first frame, any free hasher takes the next line not yet taken, and the lines are written in
// order as the ring comes round. When the ring is full the frame loop hashes lines too, so two
// processors do the work of two. A machine with a single processor hashes each screen as it comes.
class Trace {
public:
    Trace() = default;
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
    ~Trace();

    // Creates the file, or empties it ("-" is standard output), and starts the hashing threads: one fewer than the
    // processors the recorder may run on, at most MAX_HASHERS. False, with the problem reported,
    // when the file cannot be written.
    bool open(const std::string& path);
    bool isOpen() const { return file_ != nullptr; }
    void addFrame(long number, const uint8_t* screen, int vsync);
    void addFadeStep(int step, const uint8_t* textPage, const uint8_t entry[3]);
    // True once a line could not be written.
    bool failed() const;
    // Writes what is left and closes the file; false, with the problem reported, when writing failed.
    bool finish();

    static constexpr int MAX_HASHERS = 4;
    static constexpr int RING_SLOTS = 64;
    // The frame loop wakes a sleeping hasher only once this many lines wait: a wake-up costs it a
    // system call (tens of microseconds on some virtual machines), so it leaves most of them to
    // the hashers, which wake each other while lines wait.
    static constexpr uint32_t WAKE_AT = RING_SLOTS / 4;

private:
    // What one line says.
    struct Line {
        bool fade = false;
        long number = 0;  // the frame or the fade step
        int vsync = 0;
        uint8_t entry[3] = {};
        char hash[SHA256_HEX_SIZE + 1] = {};
    };
    // A buffer of the ring. Its stamp says whether its line's hash is ready.
    struct Slot {
        std::atomic<uint32_t> stamp{0};
        Line line;
        size_t size = 0;
        uint8_t bytes[SCREEN_SIZE];  // a screen, or a text page (TEXT_PAGE_SIZE)
    };
    // Where the hashers sleep until a line comes, and the frame loop until a hash is ready, when
    // waiting takes long. A wake-up is a system call, made only when someone sleeps.
    struct Bell {
        std::mutex mutex;
        std::condition_variable condition;
        std::atomic<uint32_t> sleepers{0};
        template <typename Ready>
        void await(const std::atomic<uint32_t>& value, Ready ready, std::chrono::microseconds lookFor);
        void ring(bool all);
    };

    void add(const Line& line, const uint8_t* bytes, size_t size);
    void writeLine(const Line& line);
    void writeOldest();
    bool hashNext(uint32_t given);
    void hashLines();
    void stop();

    std::string path_;
    std::FILE* file_ = nullptr;
    bool toStandardOutput_ = false;
    std::unique_ptr<Slot[]> slots_;
    std::vector<std::thread> hashers_;
    uint32_t given_ = 0, written_ = 0;  // lines handed to the ring, and written to the file
    // What the hashers keep looking at, each on a cache line of its own, away from the frame
    // loop's own fields: a line that another core keeps reading is slow for the frame loop to write.
    alignas(64) std::atomic<uint32_t> published_{0};  // given_, for the hashers; STOP sends them home
    alignas(64) std::atomic<uint32_t> taken_{0};      // the lines a thread has begun to hash
    alignas(64) std::atomic<int> awakeHashers_{0};    // not waiting for a line
    alignas(64) Bell lineGiven_;
    alignas(64) Bell lineHashed_;
};
