// Rendering: the bytes that bring a terminal from one frame of the screen model
// to the next. Cells go out as their code-page-437 glyphs, so no byte of the
// model ever reaches the terminal as a control code. Cursor moves and colour
// changes are sent only where they are needed, so an unchanged frame costs
// nothing and a ticking clock costs a few dozen bytes.
#include "terminal_output.h"

#include <algorithm>

#include "cp437.h"

namespace {

// The ANSI colour offset (30 + offset, 40 + offset) of each PC colour 0-7:
// black, blue, green, cyan, red, magenta, brown, light grey.
constexpr int ansi_offset[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Where the terminal's cursor is known to stand, and the attribute last sent;
// -1 while unknown.
struct RenderState {
    int row = -1;
    int column = -1;
    int attribute = -1;
};

// Appends a number in decimal.
void append_number(std::string& out, int value) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) out += digits[--count];
}

// Appends the move of the cursor to a 1-based position.
void append_move(std::string& out, int row, int column) {
    out += "\x1b[";
    append_number(out, row);
    out += ';';
    append_number(out, column);
    out += 'H';
}

// Appends the colours of a cell attribute, starting from SGR 0 so nothing set
// earlier (bold, underline, another program's colours) carries over.
void append_attribute(std::string& out, unsigned char attribute) {
    int foreground = attribute & 15;
    int background = (attribute >> 4) & 7;
    out += "\x1b[0;";
    if (attribute & 0x80) out += "5;";
    append_number(out, (foreground < 8 ? 30 : 90) + ansi_offset[foreground & 7]);
    out += ';';
    append_number(out, 40 + ansi_offset[background]);
    out += 'm';
}

// The text position kept inside a terminal of the given size.
ScreenPosition clamped_position(ScreenPosition position, TerminalSize size) {
    return {std::clamp(position.row, 1, std::max(size.rows, 1)),
            std::clamp(position.column, 1, std::max(size.columns, 1))};
}

}  // namespace

// Sends the changed cells that fit, then the cursor's visibility and place.
void render_changes(const ScreenCells& shown, const ScreenCells& now, bool repaint, TerminalSize size,
                    int& attribute_in_effect, std::string& out) {
    const std::size_t start = out.size();
    const int rows = std::min(size.rows, screen_rows);
    const int columns = std::min(size.columns, screen_columns);
    RenderState state;
    state.attribute = attribute_in_effect;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const Cell& cell = now.cells[row - 1][column - 1];
            if (!repaint && cell == shown.cells[row - 1][column - 1]) continue;
            if (row != state.row || column != state.column) append_move(out, row, column);
            if (cell.attribute != state.attribute) append_attribute(out, cell.attribute);
            out += cp437_glyph(cell.byte);
            state.row = row;
            // With autowrap off the cursor stays in the terminal's last column;
            // the next cell of this row is then beyond the terminal anyway.
            state.column = column + 1;
            state.attribute = cell.attribute;
        }
    }
    attribute_in_effect = state.attribute;
    if (repaint || shown.cursor_visible != now.cursor_visible) out += now.cursor_visible ? "\x1b[?25h" : "\x1b[?25l";
    if (!now.cursor_visible) return;
    if (out.size() == start && !repaint && shown.position == now.position) return;
    ScreenPosition cursor = clamped_position(now.position, size);
    if (cursor.row != state.row || cursor.column != state.column) append_move(out, cursor.row, cursor.column);
}

// Leaves the terminal as a shell expects it, with the screen's contents kept.
void render_restore(const ScreenCells& now, TerminalSize size, std::string& out) {
    out += "\x1b[0m\x1b[?7h\x1b[?25h";
    ScreenPosition cursor = clamped_position(now.position, size);
    append_move(out, cursor.row, cursor.column);
}
