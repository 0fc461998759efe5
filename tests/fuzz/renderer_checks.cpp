// The renderer target's checks of the cells and the cursor; see renderer_checks.h.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "glyph_chart.h"
#include "renderer_checks.h"
#include "same_bytes.h"

void fail(const char* what) {
    std::fprintf(stderr, "renderer_fuzz: %s\n", what);
    std::abort();
}

namespace {

// The ANSI colour number of each PC colour 0-7: black, blue, green, cyan,
// red, magenta, brown, light grey.
constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The colour index the emulator must hold for a PC foreground 0-15 (bright ones 8-15).
int ansi_foreground(int pc) { return (pc & 8) + ansi_of_pc[pc & 7]; }

}  // namespace

// Appends a number in decimal.
void append_decimal(std::string& out, int value) {
    char digits[12];
    int length = std::snprintf(digits, sizeof digits, "%d", value);
    out.append(digits, static_cast<std::size_t>(length));
}

// Appends the SGR that sets a cell attribute's colours, from a reset.
void append_sgr(std::string& out, unsigned char attribute) {
    int foreground = attribute & 15;
    out += attribute & 0x80 ? "\x1b[0;5;" : "\x1b[0;";
    append_decimal(out, (foreground < 8 ? 30 : 90) + ansi_of_pc[foreground & 7]);
    out += ';';
    append_decimal(out, 40 + ansi_of_pc[(attribute >> 4) & 7]);
    out += 'm';
}

// The emulator's cell at a 1-based place, and its character (a blank for an empty cell).
VTermScreenCell cell_at(const VtermScreen& vt, int row, int column) {
    VTermScreenCell cell;
    vterm_screen_get_cell(vt.screen, VTermPos{row - 1, column - 1}, &cell);
    return cell;
}

char32_t character_of(const VTermScreenCell& cell) { return cell.chars[0] == 0 ? U' ' : cell.chars[0]; }

namespace {

// Fails unless the emulator's cell shows the model's: in UTF-8 the chart's
// glyph; in ASCII that glyph where it is ASCII, else one printable character.
void check_cell(const VtermScreen& vt, const Cell& cell, int row, int column, const Charset& charset) {
    VTermScreenCell shown = cell_at(vt, row, column);
    char32_t shows = character_of(shown);
    char32_t glyph = chart_glyph(cell.byte);
    bool ascii_glyph = glyph >= 0x20 && glyph < 0x7F;
    if (charset.utf8 || ascii_glyph ? shows != glyph || shown.chars[1] != 0 : shows < 0x20 || shows >= 0x7F) {
        std::fprintf(stderr, "renderer_fuzz: (%d, %d) shows U+%04X for code %d\n", row, column,
                     static_cast<unsigned>(shows), cell.byte);
        fail("a cell does not show its glyph");
    }
    if (!VTERM_COLOR_IS_INDEXED(&shown.fg) || shown.fg.indexed.idx != ansi_foreground(cell.attribute & 15))
        fail("a cell has the wrong foreground");
    if (!VTERM_COLOR_IS_INDEXED(&shown.bg) || shown.bg.indexed.idx != ansi_of_pc[(cell.attribute >> 4) & 7])
        fail("a cell has the wrong background");
    if ((shown.attrs.blink != 0) != ((cell.attribute & 0x80) != 0)) fail("a cell blinks wrongly");
}

}  // namespace

// Marks the cells of an area within the screen's 25 x 80 as to be checked.
void mark(Shown& shown, const VtermArea& area) {
    for (int row = std::max(area.first_row, 1); row <= std::min(area.last_row, screen_rows); ++row)
        shown.unchecked[row - 1].add(std::max(area.first_column, 1), std::min(area.last_column, screen_columns));
}

// Forgets what the emulator reported, keeping the room it took.
void forget_changes(VtermScreen& vt) {
    vt.changes.damaged.clear();
    vt.changes.moved.clear();
}

// Marks what the emulator reported changing since the last time, and forgets it.
void mark_changes(Shown& shown, VtermScreen& vt) {
    for (const VtermArea& area : vt.changes.damaged) mark(shown, area);
    for (const auto& [to, from] : vt.changes.moved) mark(shown, to);
    forget_changes(vt);
}

// Checks the marked cells that lie within the terminal, and the cursor.
void check_screen(Shown& shown, const VtermScreen& vt, const ScreenCells& now) {
    const TerminalSize size = shown.terminal.size;
    const int rows = std::min(size.rows, screen_rows);
    const int columns = std::min(size.columns, screen_columns);
    for (int row = 1; row <= rows; ++row) {
        const Span& span = shown.unchecked[row - 1];
        for (int column = span.first; column <= std::min(span.last, columns); ++column)
            check_cell(vt, now.cells[row - 1][column - 1], row, column, shown.terminal.charset);
    }
    for (Span& span : shown.unchecked) span = Span{};
    if (vt.cursor_visible() != now.cursor_visible) fail("the cursor is shown or hidden wrongly");
    if (!now.cursor_visible) return;
    int row = std::clamp(now.position.row, 1, size.rows);
    int column = std::clamp(now.position.column, 1, size.columns);
    if (vt.cursor_row() != row || vt.cursor_column() != column) fail("the cursor is not at the text position");
}

// Marks the cells where the model differs from what the terminal was told.
// Returns true when nothing of the frame differs, the cursor included.
bool mark_model_changes(Shown& shown, const ScreenCells& now) {
    const ScreenCells& told = shown.terminal.cells;
    bool same = told.position == now.position && told.cursor_visible == now.cursor_visible;
    for (int row = 0; row < screen_rows; ++row) {
        if (same_bytes(told.cells[row], now.cells[row], sizeof told.cells[row])) continue;
        same = false;
        for (int column = 0; column < screen_columns; ++column)
            if (!(told.cells[row][column] == now.cells[row][column]))
                shown.unchecked[row].add(column + 1, column + 1);
    }
    return same;
}

