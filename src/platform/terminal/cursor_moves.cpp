// Cursor moves compared by length: the absolute position against line feeds, backspaces and CSI moves.
#include "platform/terminal/cursor_moves.h"

namespace {

int digitCount(int v) { return 1 + (v >= 10) + (v >= 100) + (v >= 1000) + (v >= 10000); }

// The length of CSI n final as Sequence::csi writes it.
int csiLength(int n) { return n == 1 ? 3 : 3 + digitCount(n); }

// A short escape sequence being put together, to compare the lengths of cursor moves.
struct Sequence {
    char text[48];
    int length = 0;
    void put(char c) { text[length++] = c; }
    void add(const char* s) {
        while (*s) put(*s++);
    }
    void number(int v) {
        char digits[12];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        while (n > 0) put(digits[--n]);
    }
    // CSI n final, with n left out when it is 1.
    void csi(int n, char final) {
        add("\x1b[");
        if (n != 1) number(n);
        put(final);
    }
};

// Appends the shortest way to go from column `from` to column `to` on the cursor's row.
void horizontal(Sequence& s, int from, int to) {
    if (to > from) {
        s.csi(to - from, 'C');
    } else if (to < from) {
        int back = from - to;
        // Backspaces, a carriage return and a step right, or one cursor-back sequence.
        int viaReturn = 1 + (to == 0 ? 0 : csiLength(to));
        int viaBack = csiLength(back);
        if (back <= viaReturn && back <= viaBack) {
            for (int i = 0; i < back; ++i) s.put('\b');
        } else if (viaReturn <= viaBack) {
            s.put('\r');
            if (to > 0) s.csi(to, 'C');
        } else {
            s.csi(back, 'D');
        }
    }
}

}  // namespace

void appendCursorMove(OutputBuffer& out, int fromColumn, int fromRow, int column, int row) {
    if (column == fromColumn && row == fromRow) return;
    Sequence absolute;
    absolute.add("\x1b[");
    if (row > 0) absolute.number(row + 1);
    if (column > 0) {
        absolute.put(';');
        absolute.number(column + 1);
    }
    absolute.put('H');
    const Sequence* best = &absolute;
    Sequence relative;
    if (fromRow >= 0 && fromColumn >= 0) {
        int down = row - fromRow;
        if (down > 0) {
            // Below the last row line feeds never go, so they cannot scroll.
            if (down <= csiLength(down))
                for (int i = 0; i < down; ++i) relative.put('\n');
            else
                relative.csi(down, 'B');
        } else if (down < 0) {
            relative.csi(-down, 'A');
        }
        horizontal(relative, fromColumn, column);
        if (relative.length < absolute.length) best = &relative;
    }
    out.append(best->text, static_cast<size_t>(best->length));
}
