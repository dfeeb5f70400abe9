// Terminfo's cursor addressing, and the reading of the terminal's answers to the start-up queries.
#include "platform/terminal/terminal_probe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/terminal/base64.h"

namespace {

// Decides from files and from bytes what the terminal can do. The lookup walks the terminfo
// directories in order of precedence and parses the first entry that opens, reading no further
// than cup's offset. Separately, terminalQuery builds the start-up questions, and AnswerReader
// collects the reply bytes one sequence at a time, keeping a partial sequence between calls to
// feed. chooseProtocol then works on the finished answers.
constexpr int CURSOR_ADDRESS_STRING = 10;  // cup's place among terminfo's strings

// The sign matters: terminfo marks an absent string with a negative offset, so bytes FF FF must
// read as -1 and not 65535.
int16_t little16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

bool readFile(const std::string& path, std::vector<uint8_t>& data) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buffer[4096];
    data.clear();
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

// Whether the entry for term was found in directory, and then whether it has cup.
bool lookIn(const std::string& directory, const char* term, bool& has) {
    if (directory.empty()) return false;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
    std::vector<uint8_t> data;
    // Terminfo trees name their subfolders by the first letter or by its hex code, so "xterm" is
    // tried as x/xterm and then 78/xterm.
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
        if (readFile(directory + "/" + sub + "/" + term, data)) {
            has = terminfoHasCursorAddressing(data.data(), data.size());
            return true;
        }
    }
    return false;
}

}  // namespace

bool terminfoHasCursorAddressing(const uint8_t* data, size_t size) {
    if (size < 12) return false;
    const int magic = little16(data) & 0xFFFF;
    // The magic number tells the width of the numbers section's items, 2 or 4 bytes, which shifts
    // all that follows it.
    const size_t numberSize = magic == 0432 ? 2 : magic == 01036 ? 4 : 0;
    if (numberSize == 0) return false;
    const int namesSize = little16(data + 2), booleans = little16(data + 4), numbers = little16(data + 6),
              strings = little16(data + 8);
    // The string count must exceed cup's index, or the offset read below would belong to another
    // section.
    if (namesSize < 0 || booleans < 0 || numbers < 0 || strings <= CURSOR_ADDRESS_STRING) return false;
    size_t offset = 12 + static_cast<size_t>(namesSize) + static_cast<size_t>(booleans);
    offset += offset % 2;  // the numbers start on an even byte
    // With 48 name bytes, 38 booleans and 15 two-byte numbers, the numbers start at 98 and cup's
    // offset lies at 98 + 30 + 20 = 148.
    offset += static_cast<size_t>(numbers) * numberSize + 2 * CURSOR_ADDRESS_STRING;
    if (offset + 2 > size) return false;
    return little16(data + offset) >= 0;
}

TermEntry lookUpTerm(const char* term) {
    if (!term || !*term) return TermEntry::Unset;
    if (std::strcmp(term, "dumb") == 0) return TermEntry::NoCursorAddressing;
    // A slash would make the name a path of its own once it is joined to a directory.
    if (std::strchr(term, '/')) return TermEntry::Missing;
    bool has = false;
    const auto found = [&has] { return has ? TermEntry::CursorAddressing : TermEntry::NoCursorAddressing; };
    if (const char* dir = std::getenv("TERMINFO"); dir && lookIn(dir, term, has)) return found();
    if (const char* home = std::getenv("HOME"); home && lookIn(std::string(home) + "/.terminfo", term, has))
        return found();
    if (const char* dirs = std::getenv("TERMINFO_DIRS")) {
        std::string list = dirs;
        // "a::b" gives "a", an empty item and "b"; lookIn turns the empty one down. Moving start
        // past the end of the list stops the loop.
        for (size_t start = 0; start <= list.size();) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            if (lookIn(list.substr(start, end - start), term, has)) return found();
            start = end + 1;
        }
    }
    for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"})
        if (lookIn(dir, term, has)) return found();
    return TermEntry::Missing;
}

std::string terminalQuery(bool askKitty, const std::string& sharedMemoryName) {
    std::string query;
    // A one-pixel image that is only checked, never stored or shown.
    if (askKitty) query += "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    if (askKitty && !sharedMemoryName.empty()) {
        std::string name;
        // The kitty protocol carries its payload in base64, and for t=s the payload is the
        // object's name.
        appendBase64(name, reinterpret_cast<const uint8_t*>(sharedMemoryName.data()), sharedMemoryName.size());
        query += "\x1b_Gi=32,s=1,v=1,a=q,t=s,f=24;" + name + "\x1b\\";
    }
    query += "\x1b[16t\x1b[c";
    return query;
}

void AnswerReader::feed(const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(bytes[i]);
        // An ESC starts a new sequence and drops an unfinished one, except after ESC _, where it
        // may be the first half of the closing ESC backslash.
        if (c == '\x1b' && !(sequence_.size() >= 2 && sequence_[1] == '_')) {
            sequence_.assign(1, c);
            continue;
        }
        if (sequence_.empty()) continue;
        sequence_ += c;
        // Bounds what an unterminated sequence can hold; its remaining bytes are then ignored
        // until the next ESC.
        if (sequence_.size() > 256) {
            sequence_.clear();
            continue;
        }
        // The string holds at least two bytes from here on, so sequence_[1] exists. The CSI test
        // below also asks for more than two, because '[' itself lies in the range of final bytes.
        if (sequence_.size() == 2 && c != '[' && c != '_') {
            sequence_.clear();
        } else if (sequence_[1] == '[' && sequence_.size() > 2 && c >= 0x40 && c <= 0x7E) {
            finish();
        } else if (sequence_[1] == '_' && sequence_.size() >= 4 &&
                   sequence_.compare(sequence_.size() - 2, 2, "\x1b\\") == 0) {
            finish();
        }
    }
}

void AnswerReader::finish() {
    note(sequence_);
    sequence_.clear();
}

void AnswerReader::note(const std::string& s) {
    if (s.size() < 3) return;
    // finish is reached for this kind only with four bytes or more, so taking off the two at each
    // end cannot underflow.
    if (s[1] == '_') {
        // ESC _ G i=31 ; OK ESC backslash
        const std::string body = s.substr(2, s.size() - 4);
        // The ids match those in terminalQuery and keep the two kitty replies apart; a reply
        // without ";OK" leaves its flag false.
        if (body.rfind("G", 0) == 0 && body.find("i=31") != std::string::npos)
            answers_.kitty = body.find(";OK") != std::string::npos;
        if (body.rfind("G", 0) == 0 && body.find("i=32") != std::string::npos)
            answers_.kittySharedMemory = body.find(";OK") != std::string::npos;
        return;
    }
    const char final = s.back();
    const std::string parameters = s.substr(2, s.size() - 3);
    if (final == 'c' && !parameters.empty() && parameters[0] == '?') {
        answers_.complete = true;
        // Starts at 1 to skip the '?', and compares whole fields: "?62;4;22" has sixel, while
        // "?64;22" does not.
        for (size_t start = 1; start <= parameters.size();) {
            size_t end = parameters.find(';', start);
            if (end == std::string::npos) end = parameters.size();
            if (parameters.compare(start, end - start, "4") == 0) answers_.sixel = true;
            start = end + 1;
        }
    } else if (final == 't') {
        int kind = 0, height = 0, width = 0;
        // The reply gives height before width: "6;18;9" means cells 9 pixels wide and 18 high.
        // Other reports ending in 't' fail the test on kind and leave the sizes as they were.
        if (std::sscanf(parameters.c_str(), "%d;%d;%d", &kind, &height, &width) == 3 && kind == 6 && height > 0 &&
            width > 0) {
            answers_.cellWidth = width;
            answers_.cellHeight = height;
        }
    }
}

PictureProtocol chooseProtocol(const TerminalAnswers& answers, bool pixelsKnown) {
    if (!pixelsKnown) return PictureProtocol::Blocks;
    if (answers.kitty) return PictureProtocol::Kitty;
    if (answers.sixel) return PictureProtocol::Sixel;
    return PictureProtocol::Blocks;
}
