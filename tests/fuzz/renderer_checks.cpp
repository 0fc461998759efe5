// The renderer target's checks of the cells and the cursor, and the charts
// of the character sets; see renderer_checks.h.
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ambiguous_width.h"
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

void make_utf8_chart(SetChart& chart, bool wide) {
    chart.utf8 = true;
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<unsigned char>(code);
        chart.shows[code] = no_character;
        chart.expected[code] = wide && of_ambiguous_width(chart_glyph(c)) ? chart_look_alike(c) : chart_glyph(c);
    }
}

namespace {

// The character byte stands for alone in the set that from_set reads, or
// no_character.
char32_t decode_byte(iconv_t from_set, unsigned char byte) {
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[16];
    char* in_at = in;
    char* out_at = reinterpret_cast<char*>(out);
    std::size_t in_left = sizeof in;
    std::size_t out_left = sizeof out;
    iconv(from_set, nullptr, nullptr, nullptr, nullptr);
    if (iconv(from_set, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) ||
        iconv(from_set, nullptr, nullptr, &out_at, &out_left) == static_cast<std::size_t>(-1) ||
        out_at - reinterpret_cast<char*>(out) != 4)
        return no_character;
    return out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
}

// Fills in what each byte of the set shows alone: printable ASCII and, when
// iconv knows the set, its bytes from 0xA0 on.
void read_set(SetChart& chart, const char* codeset) {
    for (int byte = 0; byte < 256; ++byte)
        chart.shows[byte] = byte >= 0x20 && byte < 0x7F ? static_cast<char32_t>(byte) : no_character;
    iconv_t from_set = iconv_open("UTF-32LE", codeset);
    if (from_set == reinterpret_cast<iconv_t>(-1)) return;
    for (int byte = 0x20; byte < 256; ++byte)
        if (byte < 0x7F || byte >= 0xA0) chart.shows[byte] = decode_byte(from_set, static_cast<unsigned char>(byte));
    iconv_close(from_set);
}

// True when one of the set's bytes 0xA0-0xFF shows the character.
bool set_has(const SetChart& chart, char32_t character) {
    for (int byte = 0xA0; byte < 256; ++byte)
        if (chart.shows[byte] == character) return true;
    return false;
}

}  // namespace

void make_one_byte_chart(SetChart& chart, const char* codeset) {
    chart.utf8 = false;
    read_set(chart, codeset);
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<unsigned char>(code);
        const char32_t glyph = chart_glyph(c);
        const bool ascii = glyph >= 0x20 && glyph < 0x7F;
        chart.expected[code] = chart_blank(c) ? U' ' : ascii || set_has(chart, glyph) ? glyph : chart_look_alike(c);
    }
}

namespace {

// Fails unless the emulator's cell shows the model's: the character the
// terminal's chart has for the code (a blank as a blank, in a one-byte set
// the no-break space too), and its colours.
void check_cell(const VtermScreen& vt, const Cell& cell, int row, int column, const SetChart& chart) {
    VTermScreenCell shown = cell_at(vt, row, column);
    char32_t shows = character_of(shown);
    const bool blank = !chart.utf8 && chart_blank(cell.byte) && shows == U'\u00a0';
    if ((shows != chart.expected[cell.byte] && !blank) || shown.chars[1] != 0) {
        std::fprintf(stderr, "renderer_fuzz: (%d, %d) shows U+%04X for code %d, not U+%04X\n", row, column,
                     static_cast<unsigned>(shows), cell.byte, static_cast<unsigned>(chart.expected[cell.byte]));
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
            check_cell(vt, now.cells[row - 1][column - 1], row, column, *shown.chart);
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

