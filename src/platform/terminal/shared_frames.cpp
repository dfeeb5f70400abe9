// POSIX shared memory for kitty's t=s: files in /dev/shm, linked under a new name for each frame.
#include "platform/terminal/shared_frames.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Where glibc's shm_open keeps the objects: a name "/x" is the file /dev/shm/x.
constexpr char SHM_FOLDER[] = "/dev/shm";

}  // namespace

std::string sharedMemoryName(const char* what) {
    return "/emberflow-" + std::to_string(static_cast<long>(getpid())) + "-" + what;
}

bool writeSharedMemory(const std::string& name, const void* data, size_t size) {
    const int fd = shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (fd < 0) return false;
    const bool ok = write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (!ok) shm_unlink(name.c_str());
    return ok;
}

bool SharedFrames::make(Buffer& buffer, int index) {
    char own[64];
    std::snprintf(own, sizeof own, "%s/emberflow-%ld-buffer-%d", SHM_FOLDER, static_cast<long>(getpid()), index);
    buffer.fd = ::open(own, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (buffer.fd < 0) return false;
    buffer.own = own;
    void* p = MAP_FAILED;
    if (ftruncate(buffer.fd, static_cast<off_t>(size_)) == 0)
        p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, buffer.fd, 0);
    if (p == MAP_FAILED) {
        unlink(own);
        ::close(buffer.fd);
        buffer = Buffer{};
        return false;
    }
    buffer.bytes = static_cast<uint8_t*>(p);
    buffer.named = false;
    return true;
}

namespace {

// Removes what programs that are gone left in /dev/shm: "emberflow-PID-..." of no running PID.
void removeLeftOvers() {
    DIR* folder = opendir(SHM_FOLDER);
    if (!folder) return;
    while (const dirent* entry = readdir(folder)) {
        long pid = 0;
        if (std::sscanf(entry->d_name, "emberflow-%ld-", &pid) != 1 || pid <= 0) continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        unlink((std::string(SHM_FOLDER) + "/" + entry->d_name).c_str());
    }
    closedir(folder);
}

}  // namespace

bool SharedFrames::open(size_t size) {
    close();
    if (size == 0) return false;
    size_ = size;
    removeLeftOvers();
    // One buffer at once shows whether this system has them; the others are made when needed.
    if (!make(buffers_[0], 0)) {
        size_ = 0;
        return false;
    }
    return true;
}

void SharedFrames::close() {
    for (Buffer& b : buffers_) {
        if (b.named) unlink((SHM_FOLDER + b.name).c_str());
        if (!b.own.empty()) unlink(b.own.c_str());
        if (b.bytes) munmap(b.bytes, size_);
        if (b.fd >= 0) ::close(b.fd);
        b = Buffer{};
    }
    size_ = 0;
    current_ = -1;
}

uint8_t* SharedFrames::next() {
    if (size_ == 0) return nullptr;
    current_ = -1;
    int unmade = -1;
    for (int i = 0; i < BUFFERS; ++i) {
        Buffer& b = buffers_[i];
        if (b.fd < 0) {
            if (unmade < 0) unmade = i;
            continue;
        }
        if (b.named) {
            struct stat st {};
            // The terminal has unlinked it: free from the next call on, when it has surely read it.
            if (fstat(b.fd, &st) == 0 && st.st_nlink == 1) {
                b.named = false;
            }
            continue;
        }
        if (current_ < 0) current_ = i;
    }
    if (current_ < 0 && unmade >= 0 && make(buffers_[unmade], unmade)) current_ = unmade;
    return current_ < 0 ? nullptr : buffers_[current_].bytes;
}

std::string SharedFrames::publish() {
    if (current_ < 0) return {};
    Buffer& b = buffers_[current_];
    current_ = -1;
    char name[64];
    std::snprintf(name, sizeof name, "/emberflow-%ld-%u", static_cast<long>(getpid()), serial_++);
    if (link(b.own.c_str(), (SHM_FOLDER + std::string(name)).c_str()) != 0) return {};
    b.name = name;
    b.named = true;
    return b.name;
}
