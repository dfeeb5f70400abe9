// Decoding the escape sequences of a terminal's special keys into PC keyboard codes.
#include "platform/terminal/key_decoder.h"

#include "platform/common/scan_codes.h"

namespace {

// The scan code for the final byte of ESC [ ... final or ESC O ... final; 0 for none.
uint8_t letterKey(uint8_t final) {
    switch (final) {
    case 'A': return scanCode(PcKey::Up);
    case 'B': return scanCode(PcKey::Down);
    case 'C': return scanCode(PcKey::Right);
    case 'D': return scanCode(PcKey::Left);
    case 'H': return scanCode(PcKey::Home);
    case 'F': return scanCode(PcKey::End);
    case 'P': return functionKeyScanCode(1);
    case 'Q': return functionKeyScanCode(2);
    case 'R': return functionKeyScanCode(3);
    case 'S': return functionKeyScanCode(4);
    case 'Z': return SHIFT_TAB_SCAN_CODE;  // back-tab, as Shift+Tab
    default: return 0;
    }
}

// The scan code for ESC [ n ~ (VT220 and rxvt numbering); 0 for none.
uint8_t tildeKey(int n) {
    switch (n) {
    case 1:
    case 7: return scanCode(PcKey::Home);
    case 2: return scanCode(PcKey::Insert);
    case 3: return scanCode(PcKey::Delete);
    case 4:
    case 8: return scanCode(PcKey::End);
    case 5: return scanCode(PcKey::PageUp);
    case 6: return scanCode(PcKey::PageDown);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return functionKeyScanCode(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return functionKeyScanCode(n - 11);
    default: return 0;
    }
}

}  // namespace

void KeyDecoder::feed(const uint8_t* bytes, size_t size, int64_t nowNs, Sink sink, void* context) {
    expire(nowNs, sink, context);
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = bytes[i];
        if (inAnswer_ > 0) {
            // A terminal's answer (kitty graphics): everything up to its ESC \ is dropped.
            const bool end = b == '\\' && answerEscape_;
            answerEscape_ = b == ESCAPE_KEY;
            if (end || ++inAnswer_ > MAX_ANSWER) inAnswer_ = 0;
            continue;
        }
        if (length_ == 0) {
            if (b == ESCAPE_KEY) {
                sequence_[length_++] = b;
                startNs_ = nowNs;
            } else {
                sink(b, context);
            }
        } else if (length_ == 1) {
            if (b == '[' || b == 'O') {
                sequence_[length_++] = b;
            } else if (b == '_') {
                inAnswer_ = 1;
                answerEscape_ = false;
                length_ = 0;
            } else {
                // Esc then another key: what Alt and a key send, or two keys typed quickly.
                sink(ESCAPE_KEY, context);
                length_ = 0;
                --i;
            }
        } else if (sequence_[1] == '[' && length_ == 2 && b == '[') {
            sequence_[length_++] = b;  // the Linux console's F1 to F5: ESC [ [ A to E
        } else if (b >= 0x20 && b <= 0x3F && !(length_ == 3 && sequence_[2] == '[')) {
            if (length_ < MAX_SEQUENCE)
                sequence_[length_++] = b;
            else
                overlong_ = true;
        } else if (b >= 0x40 && b <= 0x7E) {
            if (length_ < MAX_SEQUENCE)
                sequence_[length_++] = b;
            else
                sequence_[MAX_SEQUENCE - 1] = b;
            finish(sink, context);
        } else {
            // Not part of any sequence: the one cut short is dropped, and this byte starts afresh.
            length_ = 0;
            overlong_ = false;
            --i;
        }
    }
}

void KeyDecoder::expire(int64_t nowNs, Sink sink, void* context) {
    if (length_ > 0 && nowNs - startNs_ >= ESCAPE_TIMEOUT_NS) giveUp(sink, context);
}

void KeyDecoder::finish(Sink sink, void* context) {
    const uint8_t final = sequence_[length_ - 1];
    uint8_t code = 0;
    if (overlong_) {
        code = 0;
    } else if (length_ == 4 && sequence_[2] == '[') {
        if (final >= 'A' && final <= 'E') code = functionKeyScanCode(final - 'A' + 1);
    } else if (final == '~' && sequence_[1] == '[') {
        int n = 0;
        for (int i = 2; i < length_ - 1 && sequence_[i] >= '0' && sequence_[i] <= '9' && n < 1000; ++i)
            n = n * 10 + (sequence_[i] - '0');
        code = tildeKey(n);
    } else {
        code = letterKey(final);
    }
    if (code != 0) {
        sink(0, context);
        sink(code, context);
    }
    length_ = 0;
    overlong_ = false;
}

void KeyDecoder::giveUp(Sink sink, void* context) {
    for (int i = 0; i < length_; ++i) sink(sequence_[i], context);
    length_ = 0;
    overlong_ = false;
}
