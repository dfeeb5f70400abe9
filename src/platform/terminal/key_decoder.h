// Turns the bytes a terminal sends for keys into the characters a PC keyboard delivers.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t ESCAPE_KEY = 27;

// A lone Esc is told from the start of a sequence by the pause after it.
constexpr int64_t ESCAPE_TIMEOUT_NS = 30'000'000;

class KeyDecoder {
public:
    using Sink = void (*)(uint8_t code, void* context);

    // Decodes bytes that arrived at nowNs (any clock in nanoseconds). Characters pass through as
    // they are; the sequences of the arrows, F1 to F10, Home, End, Page Up and Down, Insert and
    // Delete (xterm, VT220, rxvt and Linux console forms, modifiers ignored) give 0 and the scan
    // code; other escape sequences give nothing. An Esc, or a sequence cut short, that nothing
    // follows within ESCAPE_TIMEOUT_NS gives 27 (and the bytes after it as characters). An
    // application program command (ESC _ ... ESC \, how kitty answers a graphics command that
    // came late) gives nothing.
    void feed(const uint8_t* bytes, size_t size, int64_t nowNs, Sink sink, void* context);
    // Delivers a pending Esc whose time is up; call it when polling finds no new bytes.
    void expire(int64_t nowNs, Sink sink, void* context);
    bool pending() const { return length_ > 0; }

private:
    void finish(Sink sink, void* context);
    void giveUp(Sink sink, void* context);

    static constexpr int MAX_SEQUENCE = 16;
    uint8_t sequence_[MAX_SEQUENCE] = {};
    int length_ = 0;
    bool overlong_ = false;  // parameters beyond MAX_SEQUENCE were dropped
    int64_t startNs_ = 0;
    static constexpr int MAX_ANSWER = 4096;  // longer, it is taken to have ended
    int inAnswer_ = 0;                       // > 0: in an answer, this many bytes of it read
    bool answerEscape_ = false;              // its last byte was an ESC
};
