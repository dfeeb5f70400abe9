// Frames handed to the terminal in POSIX shared memory (kitty's t=s): a few buffers that are
// given a name for the terminal, which reads the frame and removes the name, and are used again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Buffers of one frame's bytes, each a file in /dev/shm under a name of its own, kept mapped. To
// send a frame, one is filled and linked under a new name, which the terminal opens, reads and
// unlinks; once only its own name is left, on an earlier frame, it is filled again, so a terminal
// is never given a buffer it may still be reading. The pages stay the same from frame to frame:
// no object is made, grown or faulted in per frame. The buffers' own names are removed on close(),
// and those of a program that ended without it (killed) by the next one to open buffers.
class SharedFrames {
public:
    SharedFrames() = default;
    SharedFrames(const SharedFrames&) = delete;
    SharedFrames& operator=(const SharedFrames&) = delete;
    ~SharedFrames() { close(); }

    // Makes buffers of size bytes; false (with none) where the system has no such shared memory.
    bool open(size_t size);
    // Unlinks the names the terminal did not take, unmaps and closes every buffer.
    void close();
    bool isOpen() const { return size_ > 0; }

    // A buffer the terminal is done with, to be filled; nullptr while the terminal holds them all.
    uint8_t* next();
    // Names the buffer next() gave; returns the name for the terminal (empty when linking failed).
    std::string publish();

private:
    static constexpr int BUFFERS = 4;
    struct Buffer {
        int fd = -1;
        uint8_t* bytes = nullptr;
        std::string own;     // the file's own name, kept while it is open
        std::string name;    // the name it was last given for the terminal
        bool named = false;  // linked under name: the terminal may be reading it
    };
    bool make(Buffer& buffer, int index);
    Buffer buffers_[BUFFERS];
    size_t size_ = 0;
    int current_ = -1;
    unsigned serial_ = 0;
};

// Writes size bytes into a new shared-memory object of this name ("/name"); false when it cannot.
bool writeSharedMemory(const std::string& name, const void* data, size_t size);
// The name of a shared-memory object for this process: "/emberflow-PID-what".
std::string sharedMemoryName(const char* what);
