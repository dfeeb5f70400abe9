// A byte buffer of fixed capacity for what goes to the terminal, with number and UTF-8 appends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class OutputBuffer {
public:
    // Receives the buffered bytes when the buffer would overflow and on flush().
    using Sink = void (*)(const char* data, size_t size, void* context);

    // Allocates room for capacity bytes and forgets what was held.
    void reserve(size_t capacity) {
        bytes_.assign(capacity, 0);
        used_ = 0;
        overflowed_ = false;
    }
    void setSink(Sink sink, void* context) {
        sink_ = sink;
        sinkContext_ = context;
    }

    const char* data() const { return bytes_.data(); }
    size_t size() const { return used_; }
    // True when bytes were dropped because there was no room and no sink to take them.
    bool overflowed() const { return overflowed_; }
    void clear() { used_ = 0; }
    void flush() {
        if (sink_ && used_ > 0) sink_(bytes_.data(), used_, sinkContext_);
        used_ = 0;
    }

    void append(const char* text, size_t size) {
        if (!room(size)) return;
        std::memcpy(bytes_.data() + used_, text, size);
        used_ += size;
    }
    void append(const char* text) { append(text, std::strlen(text)); }
    void put(char c) {
        if (!room(1)) return;
        bytes_[used_++] = c;
    }
    // A non-negative number in decimal.
    void number(unsigned value) {
        char digits[10];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        if (!room(static_cast<size_t>(count))) return;
        while (count > 0) bytes_[used_++] = digits[--count];
    }
    // A Unicode character of the Basic Multilingual Plane in UTF-8.
    void utf8(uint32_t c) {
        if (c < 0x80) {
            put(static_cast<char>(c));
        } else if (c < 0x800) {
            char s[2] = {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
            append(s, 2);
        } else {
            char s[3] = {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                         static_cast<char>(0x80 | (c & 0x3F))};
            append(s, 3);
        }
    }

    // Room for size bytes at the end, to be written and then kept with advance(); nullptr (and
    // overflowed) when there is none.
    char* tail(size_t size) { return room(size) ? bytes_.data() + used_ : nullptr; }
    void advance(size_t size) { used_ += size; }

private:
    bool room(size_t size) {
        if (used_ + size <= bytes_.size()) return true;
        if (sink_ && size <= bytes_.size()) {
            flush();
            return true;
        }
        overflowed_ = true;
        return false;
    }

    std::vector<char> bytes_;
    size_t used_ = 0;
    bool overflowed_ = false;
    Sink sink_ = nullptr;
    void* sinkContext_ = nullptr;
};
