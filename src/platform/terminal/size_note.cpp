// Wording and wrapping of the too-small note, from the whole sentence down to the size alone.
#include "platform/terminal/size_note.h"

#include <sstream>

namespace {

// The wordings, longest first.
const char* const WORDINGS[] = {
    "emberflow needs a terminal of 40x12",
    "emberflow needs 40x12",
    "needs 40x12",
    "40x12",
};

// The text wrapped at spaces into lines of at most width characters; empty when a word is wider.
std::vector<std::string> wrap(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (static_cast<int>(word.size()) > width) return {};
        if (!lines.empty() && static_cast<int>(lines.back().size() + 1 + word.size()) <= width) {
            lines.back() += ' ' + word;
        } else {
            lines.push_back(word);
        }
    }
    return lines;
}

}  // namespace

std::vector<std::string> sizeNote(int columns, int rows) {
    for (const char* wording : WORDINGS) {
        std::vector<std::string> lines = wrap(wording, columns);
        if (!lines.empty() && static_cast<int>(lines.size()) <= rows) return lines;
    }
    return {};
}
