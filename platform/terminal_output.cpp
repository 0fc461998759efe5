// Rendering: the bytes that bring a terminal from one frame of the screen model
// to the next, and the bytes that leave it for the shell. Cells go out as their
// code-page-437 glyphs in the terminal's character set, so no byte of the model
// ever reaches the terminal as a control code. Cursor moves and colour changes
// are sent only where they are needed, so an unchanged frame costs nothing and
// a ticking clock costs a few dozen bytes.
#include "terminal_output.h"

#include <algorithm>

namespace {

// What a repaint starts with. Another program may have left the terminal in
// modes that garble the screen or make it send what no key sends: these go off
// first (mouse reports, focus events, insert mode, newline mode, which makes
// Enter send CR LF, origin mode and any scroll region, a G0 set other than
// ASCII or the G1 set shifted in, and the application modes of the keypad,
// whose keys then send sequences instead of their characters, and of the
// cursor keys). Bracketed paste goes on, so that pasted text comes between
// markers and is never taken for typed keys.
// Then autowrap goes off, so writing the bottom-right cell never scrolls, and
// the screen is cleared in the terminal's own colours.
constexpr const char repaint_start[] =
    "\x1b[?9l\x1b[?1000l\x1b[?1001l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l"
    "\x1b[?1004l"
    "\x1b[?2004h"
    "\x1b[4l"
    "\x1b[20l"
    "\x1b[?6l"
    "\x1b[r"
    "\x1b(B\x0f"
    "\x1b>\x1b[?1l"
    "\x1b[?7l\x1b[0m\x1b[H\x1b[2J";

// What a restore starts with: CAN, which ends an escape sequence a write cut
// short may have left unfinished, then the shell's colours, autowrap, a
// visible cursor and bracketed paste off again.
constexpr const char* restore_start[] = {"\x18", "\x1b[0m", "\x1b[?7h", "\x1b[?25h", "\x1b[?2004l"};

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

// Writes a number that is not negative in decimal, without a NUL; returns how
// many digits it took (at most 10).
std::size_t format_number(char* out, int value) {
    char digits[12];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (std::size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    return count;
}

// Appends a number in decimal.
void append_number(std::string& out, int value) {
    char digits[12];
    out.append(digits, format_number(digits, value));
}

// Bytes built in a fixed buffer, always with room left for a NUL.
struct FixedBytes {
    char* out;
    std::size_t room;
    std::size_t count;
    bool full;  // a piece did not fit: nothing more is added
};

// Appends a whole piece of text when it fits with the NUL; a piece that does
// not fit is left out with everything after it, so no sequence goes out cut.
void append_fixed(FixedBytes& bytes, const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') ++length;
    if (bytes.full || bytes.count + length + 1 > bytes.room) {
        bytes.full = true;
        return;
    }
    for (std::size_t i = 0; i < length; ++i) bytes.out[bytes.count + i] = text[i];
    bytes.count += length;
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

// True when a row of the frame holds a character that is not blank (bytes 0,
// 32 and 255 all show as blanks), whatever its colours.
bool row_has_text(const ScreenCells& frame, int row) {
    for (const Cell& cell : frame.cells[row - 1])
        if (cell.byte != 0 && cell.byte != ' ' && cell.byte != 0xFF) return true;
    return false;
}

// The row where the shell's output is to start: the text position's row when
// it stands in column 1, else the row below it, and in any case below the
// lowest row with text on it.
int shell_row(const ScreenCells& frame) {
    int row = frame.position.column == 1 ? frame.position.row : frame.position.row + 1;
    for (int text_row = screen_rows; text_row >= row; --text_row)
        if (row_has_text(frame, text_row)) return text_row + 1;
    return row;
}

}  // namespace

// Sends the changed cells that fit, then the cursor's visibility and place.
void render_changes(ShownTerminal& terminal, const ScreenCells& now, std::string& out) {
    const ScreenCells& shown = terminal.cells;
    const bool repaint = terminal.repaint;
    if (repaint) out += repaint_start;
    const std::size_t start = out.size();
    const int rows = std::min(terminal.size.rows, screen_rows);
    const int columns = std::min(terminal.size.columns, screen_columns);
    RenderState state;
    state.attribute = repaint ? unknown_attribute : terminal.attribute;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const Cell& cell = now.cells[row - 1][column - 1];
            if (!repaint && cell == shown.cells[row - 1][column - 1]) continue;
            if (row != state.row || column != state.column) append_move(out, row, column);
            if (cell.attribute != state.attribute) append_attribute(out, cell.attribute);
            out += charset_glyph(terminal.charset, cell.byte);
            state.row = row;
            // With autowrap off the cursor stays in the terminal's last column;
            // the next cell of this row is then beyond the terminal anyway.
            state.column = column + 1;
            state.attribute = cell.attribute;
        }
    }
    if (repaint || shown.cursor_visible != now.cursor_visible) out += now.cursor_visible ? "\x1b[?25h" : "\x1b[?25l";
    if (now.cursor_visible && (out.size() != start || repaint || shown.position != now.position)) {
        ScreenPosition cursor = clamped_position(now.position, terminal.size);
        if (cursor.row != state.row || cursor.column != state.column) append_move(out, cursor.row, cursor.column);
    }
    terminal.cells = now;
    terminal.repaint = false;
    terminal.attribute = state.attribute;
}

// Cancels, resets, then moves to the shell's row: on the terminal's last row a
// line feed scrolls up when that row is taken.
std::size_t render_restore_bytes(const ScreenCells& shown, TerminalSize size, char* out, std::size_t room) {
    FixedBytes bytes{out, room, 0, false};
    for (const char* piece : restore_start) append_fixed(bytes, piece);
    const int last_row = std::max(size.rows, 1);
    const int row = shell_row(shown);
    char move[24] = "\x1b[";
    std::size_t at = 2;
    at += format_number(move + at, std::min(row, last_row));
    move[at++] = ';';
    move[at++] = '1';
    move[at++] = 'H';
    move[at] = '\0';
    append_fixed(bytes, move);
    if (row > last_row) append_fixed(bytes, "\r\n");
    if (room > 0) out[bytes.count] = '\0';
    return bytes.count;
}

// Builds the restore in a buffer of its own and appends it.
void render_restore(const ScreenCells& shown, TerminalSize size, std::string& out) {
    char bytes[restore_bytes_room];
    out.append(bytes, render_restore_bytes(shown, size, bytes, sizeof bytes));
}
