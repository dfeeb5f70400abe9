// emberflow-make-font: turns console fonts (PSF, gzipped) into the text screen's 8 x 16 glyph table.
//
// Run by the build as: emberflow-make-font OUTPUT.cpp FONT.psf.gz... Each code page 437 code takes
// its glyph from the first font whose Unicode table has the code's character.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/common/cp437.h"
#include "platform/common/utf8.h"

namespace {

constexpr int GLYPH_ROWS = 16;

struct Font {
    std::string name;
    std::vector<uint8_t> glyphs;                            // GLYPH_ROWS bytes a glyph, bit 7 the leftmost pixel
    std::vector<std::pair<uint32_t, uint32_t>> characters;  // (Unicode character, glyph number)
};

// Characters that some fonts draw under a related code point.
struct Alternative {
    uint32_t wanted, drawnAs;
};
constexpr Alternative ALTERNATIVES[] = {{0x25BA, 0x25B6}, {0x25C4, 0x25C0}, {0x00A0, 0x0020}};

bool readGzip(const char* path, std::vector<uint8_t>& out) {
    gzFile file = gzopen(path, "rb");
    if (!file) return false;
    uint8_t buffer[16384];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0) out.insert(out.end(), buffer, buffer + n);
    bool ok = n == 0;
    return gzclose(file) == Z_OK && ok;
}

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t{d[at]} | uint32_t{d[at + 1]} << 8 | uint32_t{d[at + 2]} << 16 | uint32_t{d[at + 3]} << 24;
}

// Decodes one UTF-8 character at d[at], moving at past it; false on a malformed sequence.
bool utf8Next(const std::vector<uint8_t>& d, size_t end, size_t& at, uint32_t& out) {
    Utf8Character character = decodeUtf8(d.data() + at, end - at);
    if (character.length == 0) return false;
    out = character.code;
    at += static_cast<size_t>(character.length);
    return true;
}

// Reads a PSF version 1 or 2 font with a Unicode table; an empty string, else what is wrong.
std::string loadFont(const char* path, Font& font) {
    font.name = path;
    std::vector<uint8_t> d;
    if (!readGzip(path, d)) return "cannot read it as a gzip file";
    size_t glyphCount, glyphBytes, table;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        if (!(d[2] & 2)) return "it has no Unicode table";
        glyphCount = d[2] & 1 ? 512 : 256;
        glyphBytes = d[3];
        if (glyphBytes != GLYPH_ROWS) return "its glyphs are not 16 rows high";
        table = 4 + glyphCount * glyphBytes;
        if (table > d.size()) return "its glyphs are cut short";
        font.glyphs.assign(d.begin() + 4, d.begin() + static_cast<long>(table));
        // Each glyph's entry: 16-bit characters, then optional 0xFFFE sequences, ended by 0xFFFF.
        size_t at = table;
        for (size_t g = 0; g < glyphCount; ++g) {
            bool inSequence = false;
            for (;;) {
                if (at + 2 > d.size()) return "its Unicode table is cut short";
                uint32_t c = d[at] | uint32_t{d[at + 1]} << 8;
                at += 2;
                if (c == 0xFFFF) break;
                if (c == 0xFFFE) inSequence = true;
                if (!inSequence) font.characters.emplace_back(c, static_cast<uint32_t>(g));
            }
        }
    } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572) {
        size_t header = le32(d, 8);
        uint32_t flags = le32(d, 12);
        glyphCount = le32(d, 16);
        glyphBytes = le32(d, 20);
        if (!(flags & 1)) return "it has no Unicode table";
        if (le32(d, 24) != GLYPH_ROWS || le32(d, 28) != 8 || glyphBytes != GLYPH_ROWS)
            return "its glyphs are not 8 x 16";
        table = header + glyphCount * glyphBytes;
        if (table > d.size()) return "its glyphs are cut short";
        font.glyphs.assign(d.begin() + static_cast<long>(header), d.begin() + static_cast<long>(table));
        // Each glyph's entry: UTF-8 characters, then optional 0xFE sequences, ended by 0xFF.
        size_t at = table;
        for (size_t g = 0; g < glyphCount; ++g) {
            bool inSequence = false;
            for (;;) {
                if (at >= d.size()) return "its Unicode table is cut short";
                if (d[at] == 0xFF) {
                    ++at;
                    break;
                }
                if (d[at] == 0xFE) {
                    inSequence = true;
                    ++at;
                    continue;
                }
                uint32_t c;
                if (!utf8Next(d, d.size(), at, c)) return "its Unicode table is not UTF-8";
                if (!inSequence) font.characters.emplace_back(c, static_cast<uint32_t>(g));
            }
        }
    } else {
        return "it is not a PSF font";
    }
    return {};
}

const uint8_t* findGlyph(const std::vector<Font>& fonts, uint32_t character) {
    for (const Font& font : fonts)
        for (const auto& [c, glyph] : font.characters)
            if (c == character) return font.glyphs.data() + glyph * GLYPH_ROWS;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: emberflow-make-font OUTPUT.cpp FONT.psf.gz...\n", stderr);
        return 2;
    }
    std::vector<Font> fonts(static_cast<size_t>(argc - 2));
    for (int i = 2; i < argc; ++i) {
        std::string problem = loadFont(argv[i], fonts[static_cast<size_t>(i - 2)]);
        if (!problem.empty()) {
            std::fprintf(stderr, "emberflow-make-font: %s: %s\n", argv[i], problem.c_str());
            return 1;
        }
    }

    std::string out = "// Generated at build time by emberflow-make-font from";
    for (int i = 2; i < argc; ++i) out += std::string(" ") + argv[i];
    out += "; do not edit.\n#include \"platform/common/vga_font.h\"\n\nconst uint8_t vgaFont[256][16] = {\n";
    bool missing = false;
    for (int code = 0; code < 256; ++code) {
        static const uint8_t BLANK[GLYPH_ROWS] = {};
        uint32_t character = cp437ToUnicode[code];
        const uint8_t* glyph = code == 0 ? BLANK : findGlyph(fonts, character);
        for (const Alternative& a : ALTERNATIVES)
            if (!glyph && a.wanted == character) glyph = findGlyph(fonts, a.drawnAs);
        if (!glyph) {
            std::fprintf(stderr, "emberflow-make-font: no font has U+%04X for code 0x%02X\n",
                         static_cast<unsigned>(character), static_cast<unsigned>(code));
            missing = true;
            continue;
        }
        char line[160];
        int n = std::snprintf(line, sizeof line, "    {");
        for (int row = 0; row < GLYPH_ROWS; ++row)
            n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "0x%02X%s", glyph[row],
                               row + 1 < GLYPH_ROWS ? ", " : "");
        std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "},  // 0x%02X\n", static_cast<unsigned>(code));
        out += line;
    }
    if (missing) return 1;
    out += "};\n";

    std::FILE* file = std::fopen(argv[1], "wb");
    bool written = file && std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (file && std::fclose(file) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "emberflow-make-font: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
