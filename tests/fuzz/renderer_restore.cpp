// The renderer target's check of the restore; see renderer_checks.h.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "glyph_chart.h"
#include "renderer_checks.h"

namespace {

// Which codes show as blanks, as a plain table: the function below, which
// the sanitizers leave alone, can call no function they have instrumented.
struct BlankCodes {
    bool codes[256];
};
constexpr BlankCodes blank_codes = [] {
    BlankCodes blank{};
    for (int code = 0; code < 256; ++code) blank.codes[code] = chart_blank(static_cast<unsigned char>(code));
    return blank;
}();

// The row the shell's output must start on after the restore: the text
// position's row when it is in column 1, else the row below it, and below the
// lowest row that shows anything but blanks, whatever their colours. It looks
// at every cell of a blank screen, for every frame, and only into the frame's
// own arrays, so the sanitizers' checks are left out.
__attribute__((no_sanitize("address", "undefined"))) int shell_row_of(const ScreenCells& frame) {
    int row = frame.position.column == 1 ? frame.position.row : frame.position.row + 1;
    for (int text_row = screen_rows; text_row >= row; --text_row)
        for (const Cell& cell : frame.cells[text_row - 1])
            if (!blank_codes.codes[cell.byte]) return text_row + 1;
    return row;
}

// Where each piece of the restore ends. Its pieces are CAN, a carriage
// return with a line feed, and whole control sequences; it fails on anything
// else.
std::vector<std::size_t> restore_piece_ends(const std::string& restore) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < restore.size();) {
        if (restore[i] == '\x18') {
            ++i;
        } else if (restore.compare(i, 2, "\r\n") == 0) {
            i += 2;
        } else if (restore.compare(i, 2, "\x1b[") == 0) {
            std::size_t j = i + 2;
            while (j < restore.size() && restore[j] >= 0x20 && restore[j] <= 0x3F) ++j;
            if (j >= restore.size() || restore[j] < 0x40 || restore[j] > 0x7E)
                fail("a cut control sequence in the restore");
            i = j + 1;
        } else {
            fail("a byte in the restore that is no part of a control");
        }
        ends.push_back(i);
    }
    return ends;
}

// Checks the restore in a buffer of room bytes: the whole pieces of the
// restore that fit with the NUL, and the NUL.
void check_cut_restore(const ScreenCells& frame, TerminalSize size, const std::string& restore, std::size_t room) {
    char bytes[restore_bytes_room + 8];
    std::fill(std::begin(bytes), std::end(bytes), '#');
    std::size_t count = render_restore_bytes(frame, size, bytes, room);
    std::size_t fits = 0;
    for (std::size_t end : restore_piece_ends(restore))
        if (end + 1 <= room) fits = end;
    if (count != fits || restore.compare(0, count, bytes, count) != 0)
        fail("a restore cut short is not the whole pieces that fit");
    if (room > 0 && bytes[count] != '\0') fail("a restore cut short has no NUL");
    if (bytes[std::min(room, sizeof bytes - 1)] != '#') fail("a restore wrote beyond its room");
}

// True when the emulator reported one move only: the terminal's whole
// width, all rows but one, one row up (as a line feed on the last row moves
// them) or down (as a reverse index on the first).
bool moved_one_row(const VtermChanges& changes, int rows, int columns, bool up) {
    if (changes.moved.size() != 1) return false;
    const auto& [to, from] = changes.moved[0];
    const int from_first = up ? 2 : 1;
    const int shift = up ? -1 : 1;
    return from.first_row == from_first && from.last_row == from_first + rows - 2 &&
           to.first_row == from.first_row + shift && to.last_row == from.last_row + shift && from.first_column == 1 &&
           to.first_column == 1 && from.last_column == columns && to.last_column == columns;
}

// Unfinished control sequences a write cut short may leave in the terminal.
const char* const cut_writes[] = {"", "\x1b", "\x1b[", "\x1b[12;", "\x1b[0;5;3", "\x1b("};

}  // namespace

// Plays the restore of the frame shown, as if the program ended here, checks
// what the terminal is left with, then puts it back as the renderer left it.
void check_restore(Shown& shown, VtermScreen& vt, FuzzedDataProvider& input) {
    const ScreenCells& frame = shown.terminal.cells;
    const TerminalSize size = shown.terminal.size;
    static std::string restore;
    restore.clear();
    render_restore(frame, size, restore);
    if (restore.empty() || restore[0] != '\x18') fail("the restore does not start by cancelling a cut sequence");
    // The restore is cut short at one frame in four: rendering it again costs
    // as much as the frame's own rendering.
    if (input.ConsumeIntegralInRange<int>(0, 3) == 0)
        check_cut_restore(frame, size, restore, input.ConsumeIntegralInRange<std::size_t>(0, restore_bytes_room));

    const int rows = size.rows;
    const int columns = size.columns;
    const int shell_row = shell_row_of(frame);
    const bool scrolls = shell_row > rows;  // the terminal has no row below: its text moves up one
    static std::string row_one;             // what row 1 shows, for putting it back after a scroll
    row_one.clear();
    for (int column = 1; scrolls && column <= std::min(columns, screen_columns); ++column) {
        unsigned char attribute = frame.cells[0][column - 1].attribute;
        if (column == 1 || attribute != frame.cells[0][column - 2].attribute) append_sgr(row_one, attribute);
        utf8_append(row_one, character_of(cell_at(vt, 1, column)));
    }

    forget_changes(vt);
    vt.replies.clear();
    // The restore after what a cut write may have left, then a question
    // whether autowrap is on, which moves and changes nothing.
    vt.feed(cut_writes[input.ConsumeIntegralInRange<int>(0, 5)]);
    vt.feed(restore);
    vt.feed("\x1b[?7$p");
    if (vt.cursor_row() != std::min(shell_row, rows) || vt.cursor_column() != 1)
        fail("the restore does not leave the cursor at the start of the shell's row");
    if (!vt.cursor_visible()) fail("the restore leaves the cursor hidden");
    VTermState* state = vterm_obtain_state(vt.vt);
    VTermValue value{};
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
    bool reset = VTERM_COLOR_IS_DEFAULT_FG(&value.color);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
    reset = reset && VTERM_COLOR_IS_DEFAULT_BG(&value.color);
    vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &value);
    if (!reset || value.boolean) fail("the restore leaves colours set");
    // The one answer must be the autowrap question's: set (1), or reset (2).
    if (vt.replies != "\x1b[?7;1$y") {
        fail(vt.replies == "\x1b[?7;2$y" ? "the restore leaves autowrap off" : "the restore makes the terminal answer");
    }
    vt.replies.clear();
    if (vt.brackets_pastes()) fail("the restore leaves bracketed paste on");
    if (scrolls && rows > 1 ? !moved_one_row(vt.changes, rows, columns, true) : !vt.changes.moved.empty())
        fail("the restore moves the screen's text other than by one line up");
    for (const VtermArea& area : vt.changes.damaged)
        if (!scrolls || area.first_row != rows || area.last_row != rows)
            fail("the restore changes the screen's text");
    forget_changes(vt);

    // Back to the renderer's terminal: the text scrolled down again and row
    // 1 written anew, autowrap off, bracketed paste on, its colours, its cursor.
    static std::string back;
    back.clear();
    if (scrolls) back += "\x1b[1;1H\x1bM";
    back += row_one;
    back += "\x1b[?7l\x1b[?2004h";
    if (shown.terminal.attribute != unknown_attribute)
        append_sgr(back, static_cast<unsigned char>(shown.terminal.attribute));
    if (!frame.cursor_visible) back += "\x1b[?25l";
    back += "\x1b[";
    append_decimal(back, std::clamp(frame.position.row, 1, rows));
    back += ';';
    append_decimal(back, std::clamp(frame.position.column, 1, columns));
    back += 'H';
    vt.feed(back);
    if (scrolls && rows > 1 ? !moved_one_row(vt.changes, rows, columns, false) : !vt.changes.moved.empty())
        fail("the terminal was not put back as the renderer left it");
    for (const VtermArea& area : vt.changes.damaged) mark(shown, area);
    forget_changes(vt);
}

