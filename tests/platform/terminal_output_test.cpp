// Rendering of the screen model: what it costs (nothing for an unchanged
// screen, a move, a colour and a glyph for one cell), what a real terminal
// emulator shows after the bytes, cell for cell, at full and smaller sizes, in
// UTF-8 and in one-byte character sets, whatever modes an earlier program left
// on, and where the restore leaves the shell.
#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "cp437.h"
#include "terminal_output.h"
#include "width_probe.h"
#include "vterm_screen.h"

namespace {

constexpr TerminalSize full_size{25, 80};

// The character set of a UTF-8 terminal.
const Charset& utf8() {
    static const Charset charset = charset_named("UTF-8");
    return charset;
}

// A blank light-grey-on-black screen with the cursor shown at (1, 1).
ScreenCells blank_screen() {
    ScreenCells screen{};
    for (auto& row : screen.cells)
        for (Cell& cell : row) cell = {' ', 0x07};
    screen.position = {1, 1};
    screen.foreground = 7;
    screen.background = 0;
    screen.cursor_visible = true;
    return screen;
}

// Every byte and a spread of attributes (all colours, with and without blink).
ScreenCells busy_screen() {
    ScreenCells screen = blank_screen();
    for (int row = 0; row < screen_rows; ++row)
        for (int column = 0; column < screen_columns; ++column) {
            int n = row * screen_columns + column;
            screen.cells[row][column] = {static_cast<unsigned char>(n % 256), static_cast<unsigned char>(n * 7 % 256)};
        }
    return screen;
}

// A terminal that shows shown, its colours in effect unknown.
ShownTerminal terminal_showing(const ScreenCells& shown, bool repaint = false, TerminalSize size = full_size,
                               const Charset& charset = utf8()) {
    ShownTerminal terminal;
    terminal.cells = shown;
    terminal.repaint = repaint;
    terminal.size = size;
    terminal.charset = charset;
    return terminal;
}

std::string rendered(const ScreenCells& shown, const ScreenCells& now, bool repaint = false,
                     TerminalSize size = full_size, const Charset& charset = utf8()) {
    std::string out;
    ShownTerminal terminal = terminal_showing(shown, repaint, size, charset);
    render_changes(terminal, now, out);
    return out;
}

// Bytes of a one-byte set whose bytes are their own code points (ASCII,
// Latin-1) as UTF-8, as a terminal in that set shows them.
std::string latin1_as_utf8(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

// The glyph a terminal in the set shows for a cell's byte, as UTF-8.
std::string glyph_shown(const Charset& charset, unsigned char byte) {
    if (charset.utf8) return cp437_glyph(byte);
    return latin1_as_utf8(std::string(charset_glyph(charset, byte)));
}

// How often text occurs in bytes.
int occurrences(const std::string& bytes, const std::string& text) {
    int count = 0;
    for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++count;
    return count;
}

// Checks that the emulator shows the model's cells in its top-left corner.
void expect_shows(const VtermScreen& terminal, const ScreenCells& model, const Charset& charset = utf8()) {
    int rows = std::min(terminal.rows, screen_rows);
    int columns = std::min(terminal.columns, screen_columns);
    int wrong = 0;
    for (int row = 1; row <= rows && wrong < 5; ++row)
        for (int column = 1; column <= columns && wrong < 5; ++column) {
            const Cell& cell = model.cells[row - 1][column - 1];
            VtermCell seen = terminal.cell(row, column);
            bool same = seen.text == glyph_shown(charset, cell.byte) && seen.foreground == (cell.attribute & 15) &&
                        seen.background == ((cell.attribute >> 4) & 7) && seen.blink == ((cell.attribute & 0x80) != 0);
            if (!same) {
                ++wrong;
                ADD_FAILURE() << "cell (" << row << "," << column << ") byte " << int(cell.byte) << " attribute "
                              << int(cell.attribute) << " shows '" << seen.text << "' fg " << seen.foreground
                              << " bg " << seen.background << " blink " << seen.blink;
            }
        }
}

TEST(TerminalOutput, UnchangedScreenCostsNothing) {
    ScreenCells screen = busy_screen();
    EXPECT_EQ(rendered(screen, screen), "");
    screen.cursor_visible = false;
    EXPECT_EQ(rendered(screen, screen), "");
    // A moved text position matters only while the cursor shows it.
    ScreenCells moved = screen;
    moved.position = {10, 20};
    EXPECT_EQ(rendered(screen, moved), "");
}

TEST(TerminalOutput, OneChangedCellCostsOneMoveOneColourOneGlyph) {
    ScreenCells shown = blank_screen();
    shown.cursor_visible = false;
    ScreenCells now = shown;
    now.cells[4][9] = {205, 0x1E};  // yellow on blue
    EXPECT_EQ(rendered(shown, now), "\x1b[5;10H\x1b[0;93;44m\xe2\x95\x90");

    // With the cursor shown it is parked back at the text position afterwards,
    // unless the glyph already left it there.
    shown.cursor_visible = now.cursor_visible = true;
    now.position = {2, 3};
    EXPECT_EQ(rendered(shown, now), "\x1b[5;10H\x1b[0;93;44m\xe2\x95\x90\x1b[2;3H");
    now.position = shown.position = {5, 11};
    EXPECT_EQ(rendered(shown, now), "\x1b[5;10H\x1b[0;93;44m\xe2\x95\x90");
}

// A clock that ticks in the colours already in effect costs a move and its digits only.
TEST(TerminalOutput, ColoursInEffectAreNotSentAgainInTheNextRendering) {
    ScreenCells now = blank_screen();
    now.cursor_visible = false;
    ShownTerminal terminal = terminal_showing(now);
    std::string out;
    now.cells[2][12] = {'6', 0x17};
    render_changes(terminal, now, out);
    EXPECT_EQ(out, "\x1b[3;13H\x1b[0;37;44m6");
    EXPECT_EQ(terminal.attribute, 0x17);

    now.cells[2][12] = {'7', 0x17};
    out.clear();
    render_changes(terminal, now, out);
    EXPECT_EQ(out, "\x1b[3;13H7");
}

TEST(TerminalOutput, MovesOnlyWhereARunBreaksAndColoursOnlyWhereTheyChange) {
    struct Case {
        const char* what;
        int columns[4];  // changed cells on row 3, 0 for none
        unsigned char attributes[4];
        int moves;
        int colours;
    };
    const Case cases[] = {
        {"one run, one colour", {1, 2, 3, 4}, {0x17, 0x17, 0x17, 0x17}, 1, 1},
        {"one run, two colours", {1, 2, 3, 4}, {0x17, 0x17, 0x4F, 0x4F}, 1, 2},
        {"two runs, one colour", {1, 2, 40, 41}, {0x17, 0x17, 0x17, 0x17}, 2, 1},
        {"colour back and forth", {1, 2, 3, 0}, {0x17, 0x70, 0x17, 0}, 1, 3},
    };
    for (const Case& c : cases) {
        ScreenCells shown = blank_screen();
        shown.cursor_visible = false;
        ScreenCells now = shown;
        for (int i = 0; i < 4 && c.columns[i] != 0; ++i) now.cells[2][c.columns[i] - 1] = {'#', c.attributes[i]};
        std::string out = rendered(shown, now);
        EXPECT_EQ(occurrences(out, "H"), c.moves) << c.what;
        EXPECT_EQ(occurrences(out, "m"), c.colours) << c.what;
    }
}

TEST(TerminalOutput, ColoursGoOutInPcOrder) {
    struct Case {
        unsigned char attribute;
        const char* sgr;
    };
    const Case cases[] = {
        {0x07, "\x1b[0;37;40m"},    // light grey on black
        {0x10, "\x1b[0;30;44m"},    // black on blue
        {0x21, "\x1b[0;34;42m"},    // blue on green
        {0x32, "\x1b[0;32;46m"},    // green on cyan
        {0x43, "\x1b[0;36;41m"},    // cyan on red
        {0x54, "\x1b[0;31;45m"},    // red on magenta
        {0x65, "\x1b[0;35;43m"},    // magenta on brown
        {0x76, "\x1b[0;33;47m"},    // brown on light grey
        {0x08, "\x1b[0;90;40m"},    // dark grey
        {0x19, "\x1b[0;94;44m"},    // light blue on blue
        {0x0C, "\x1b[0;91;40m"},    // light red
        {0x0E, "\x1b[0;93;40m"},    // yellow
        {0x1F, "\x1b[0;97;44m"},    // bright white on blue
        {0x8E, "\x1b[0;5;93;40m"},  // blinking yellow
        {0xF4, "\x1b[0;5;31;47m"},  // blinking red on light grey
    };
    for (const Case& c : cases) {
        ScreenCells shown = blank_screen();
        shown.cursor_visible = false;
        ScreenCells now = shown;
        now.cells[0][0] = {'A', c.attribute};
        EXPECT_EQ(rendered(shown, now), std::string("\x1b[1;1H") + c.sgr + "A") << int(c.attribute);
    }
}

TEST(TerminalOutput, EmulatorShowsTheModelCellForCell) {
    VtermScreen terminal(screen_rows, screen_columns);
    ScreenCells shown = blank_screen();
    ScreenCells now = busy_screen();
    now.position = {25, 80};
    terminal.feed(rendered(shown, now, true));
    expect_shows(terminal, now);  // row 1 still there: writing (25, 80) did not scroll
    EXPECT_EQ(terminal.cursor_row(), 25);
    EXPECT_EQ(terminal.cursor_column(), 80);
    EXPECT_TRUE(terminal.cursor_visible());

    // Changes on top of that frame, the bottom-right cell among them.
    shown = now;
    now.cells[0][0] = {'Q', 0x1F};
    now.cells[12][40] = {27, 0x8C};
    now.cells[12][41] = {0, 0x07};
    now.cells[24][79] = {219, 0x4E};
    now.position = {13, 1};
    terminal.feed(rendered(shown, now));
    expect_shows(terminal, now);
    EXPECT_EQ(terminal.cursor_row(), 13);
    EXPECT_EQ(terminal.cursor_column(), 1);
}

TEST(TerminalOutput, SmallerTerminalShowsWhatFits) {
    const TerminalSize small{20, 60};
    VtermScreen terminal(small.rows, small.columns);
    ScreenCells now = busy_screen();
    now.position = {25, 70};
    terminal.feed(rendered(blank_screen(), now, true, small));
    expect_shows(terminal, now);
    EXPECT_EQ(terminal.cursor_row(), 20);
    EXPECT_EQ(terminal.cursor_column(), 60);

    // Changes outside the terminal cost nothing.
    ScreenCells later = now;
    later.cells[22][10] = {'x', 0x07};
    later.cells[5][70] = {'y', 0x07};
    later.cursor_visible = false;
    now.cursor_visible = false;
    EXPECT_EQ(rendered(now, later, false, small), "");
}

TEST(TerminalOutput, LargerTerminalKeepsTheScreenAtTheTopLeft) {
    VtermScreen terminal(30, 100);
    ScreenCells now = busy_screen();
    terminal.feed(rendered(blank_screen(), now, true, {30, 100}));
    expect_shows(terminal, now);
    EXPECT_EQ(terminal.cell(1, 81).text, " ");
    EXPECT_EQ(terminal.cell(26, 1).text, " ");
}

TEST(TerminalOutput, CursorVisibilityFollowsTheModel) {
    VtermScreen terminal(screen_rows, screen_columns);
    ScreenCells shown = blank_screen();
    terminal.feed(rendered(shown, shown, true));
    EXPECT_TRUE(terminal.cursor_visible());

    ScreenCells hidden = shown;
    hidden.cursor_visible = false;
    EXPECT_EQ(rendered(shown, hidden), "\x1b[?25l");
    terminal.feed(rendered(shown, hidden));
    EXPECT_FALSE(terminal.cursor_visible());

    // Shown again at a text position that moved while it was hidden.
    ScreenCells again = hidden;
    again.cursor_visible = true;
    again.position = {7, 9};
    EXPECT_EQ(rendered(hidden, again), "\x1b[?25h\x1b[7;9H");
    terminal.feed(rendered(hidden, again));
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(terminal.cursor_row(), 7);
    EXPECT_EQ(terminal.cursor_column(), 9);

    // A repaint states the visibility whatever was shown before.
    EXPECT_EQ(occurrences(rendered(hidden, hidden, true), "\x1b[?25l"), 1);
    EXPECT_EQ(occurrences(rendered(again, again, true), "\x1b[?25h"), 1);
}

// The flush after a dialogue only moved the text position: the cursor must
// still follow it, though no cell changed.
TEST(TerminalOutput, MovedTextPositionAloneMovesTheCursor) {
    ScreenCells shown = busy_screen();
    ScreenCells now = shown;
    now.position = {12, 40};
    EXPECT_EQ(rendered(shown, now), "\x1b[12;40H");

    VtermScreen terminal(screen_rows, screen_columns);
    terminal.feed(rendered(blank_screen(), shown, true));
    terminal.feed(rendered(shown, now));
    EXPECT_EQ(terminal.cursor_row(), 12);
    EXPECT_EQ(terminal.cursor_column(), 40);
}

// What an earlier program may have left on: insert mode, origin mode with a
// scroll region, the line-drawing set in G0 and G1 with G1 shifted in, autowrap,
// newline mode, mouse reports, focus events and the application modes of the
// keypad and the cursor keys. After a repaint the screen and every later
// change must show right, a focus change must make the terminal send nothing,
// a paste must come between its markers, Enter must send a CR alone, the
// keypad its digits and the cursor keys CSI, and every mouse report goes off; after the
// restore a paste comes without markers again, as the shell expects it.
TEST(TerminalOutput, RepaintPutsBackTheModesAnEarlierProgramLeftOn) {
    VtermScreen terminal(screen_rows, screen_columns);
    terminal.feed("\x1b[4h\x1b[5;20r\x1b[?6h\x1b(0\x1b)0\x0e\x1b[?7h\x1b[20h");
    terminal.feed("\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?1004h\x1b=\x1b[?1h");
    ScreenCells now = busy_screen();
    terminal.feed(rendered(blank_screen(), now, true));
    expect_shows(terminal, now);

    // Changes inside a row push nothing aside.
    ScreenCells later = now;
    later.cells[2][10] = {'#', 0x1E};
    later.cells[2][11] = {'q', 0x1E};
    later.cells[24][79] = {'Z', 0x1E};
    later.position = {3, 13};
    terminal.feed(rendered(now, later));
    expect_shows(terminal, later);
    EXPECT_EQ(terminal.cursor_row(), 3);
    EXPECT_EQ(terminal.cursor_column(), 13);

    terminal.replies.clear();
    vterm_state_focus_in(vterm_obtain_state(terminal.vt));
    EXPECT_EQ(terminal.replies, "");
    EXPECT_TRUE(terminal.brackets_pastes());
    vterm_keyboard_key(terminal.vt, VTERM_KEY_ENTER, VTERM_MOD_NONE);
    EXPECT_EQ(terminal.replies, "\r");
    terminal.replies.clear();
    vterm_keyboard_key(terminal.vt, VTERM_KEY_KP_7, VTERM_MOD_NONE);
    vterm_keyboard_key(terminal.vt, VTERM_KEY_UP, VTERM_MOD_NONE);
    EXPECT_EQ(terminal.replies, "7\x1b[A");

    // The scroll region is the whole screen again: the restore's line feed on
    // the last row scrolls, and the shell writes below the program's text.
    std::string restore;
    render_restore(later, full_size, restore);
    terminal.feed(restore);
    terminal.feed("$");
    EXPECT_EQ(terminal.cell(24, 80).text, "Z");
    EXPECT_EQ(terminal.cell(25, 1).text, "$");
    EXPECT_FALSE(terminal.brackets_pastes());

    // The emulator here reports the mouse whatever its modes, so the reports
    // (and autowrap, which its deferred wrap hides) are checked in the bytes:
    // each goes off before the first cell.
    std::string repaint = rendered(blank_screen(), now, true);
    std::string before_cells = repaint.substr(0, repaint.find("\x1b[1;1H"));
    for (const char* mode : {"1000", "1002", "1003", "1005", "1006", "1015", "7"})
        EXPECT_NE(before_cells.find(std::string("\x1b[?") + mode + "l"), std::string::npos) << mode;
}

// The width probe after a frame: a glyph of ambiguous width on row 2 and a
// request for the cursor's place, answered with the column the glyph moved
// it to; after it the terminal shows the frame as it was, cursor and all,
// whether it drew the glyph one cell wide or (as a character of two cells
// stands in for it here) two. A terminal too small to tell gets no probe.
TEST(TerminalOutput, TheWidthProbeAsksAndLeavesNoTrace) {
    ScreenCells now = busy_screen();
    now.position = {4, 1};
    for (const char* drawn_as : {"\xe2\x95\x90", "\xe4\xb8\x80"}) {
        const bool wide = std::string(drawn_as) != "\xe2\x95\x90";
        SCOPED_TRACE(wide ? "two cells" : "one cell");
        ShownTerminal terminal = terminal_showing(blank_screen(), true);
        std::string out;
        render_changes(terminal, now, out);
        const std::size_t frame_end = out.size();
        WidthProbe::start(true);
        WidthProbe::append(terminal, now, out, 0);
        ASSERT_TRUE(WidthProbe::waits_to_go_out());
        const std::string request = "\x1b[2;1H\xe2\x95\x90\x1b[6n";
        ASSERT_EQ(out.substr(frame_end, request.size()), request);
        out.replace(frame_end + 6, 3, drawn_as);

        VtermScreen emulator(screen_rows, screen_columns);
        emulator.feed(out);
        EXPECT_EQ(emulator.replies, wide ? "\x1b[2;3R" : "\x1b[2;2R");
        expect_shows(emulator, now);
        EXPECT_EQ(emulator.cursor_row(), 4);
        EXPECT_EQ(emulator.cursor_column(), 1);
        std::string after;
        render_changes(terminal, now, after);
        EXPECT_EQ(after, "");
    }
    for (TerminalSize size : {TerminalSize{1, 80}, TerminalSize{25, 2}}) {
        ShownTerminal terminal = terminal_showing(now, false, size);
        std::string out;
        WidthProbe::start(true);
        WidthProbe::append(terminal, now, out, 0);
        EXPECT_FALSE(WidthProbe::answer_awaited());
        EXPECT_EQ(out, "");
    }
}

// A terminal in a one-byte set gets one byte a cell, the set's glyph or a
// stand-in, and cell, colour and cursor all land where the model has them.
TEST(TerminalOutput, OneByteTerminalGetsOneByteACell) {
    for (const char* codeset : {"ISO-8859-1", "ANSI_X3.4-1968"}) {
        SCOPED_TRACE(codeset);
        Charset charset = charset_named(codeset);
        ASSERT_FALSE(charset.utf8);
        ScreenCells shown = busy_screen();
        shown.position = {25, 80};
        VtermScreen terminal(screen_rows, screen_columns);
        terminal.feed(latin1_as_utf8(rendered(blank_screen(), shown, true, full_size, charset)));
        expect_shows(terminal, shown, charset);
        EXPECT_EQ(terminal.cursor_row(), 25);
        EXPECT_EQ(terminal.cursor_column(), 80);

        ScreenCells now = shown;
        now.cells[6][3] = {130, 0x1F};  // e acute
        now.cells[6][4] = {205, 0x1F};  // double line
        now.cells[6][5] = {13, 0x1F};   // the glyph of CR
        now.position = {7, 7};
        std::string out = rendered(shown, now, false, full_size, charset);
        EXPECT_EQ(out, std::string("\x1b[7;4H\x1b[0;97;44m") + charset.output[130] + "=" + charset.output[13]);
        terminal.feed(latin1_as_utf8(out));
        expect_shows(terminal, now, charset);
        EXPECT_EQ(terminal.cursor_column(), 7);
    }
    EXPECT_EQ(charset_named("ISO-8859-1").output[130], '\xe9');
}

// A screen with text on rows 1 to last_text_row (none for 0), a row of blanks
// in colour below (bytes 0, 32 and 255 are blanks whatever their colours), and
// the text position.
ScreenCells screen_with_text(int last_text_row, ScreenPosition position) {
    ScreenCells screen = blank_screen();
    for (int row = 1; row <= last_text_row; ++row)
        for (int column = 1; column <= 6; ++column) screen.cells[row - 1][column - 1] = {'T', 0x1F};
    const unsigned char blanks[3] = {0, ' ', 255};
    if (last_text_row + 2 <= screen_rows)
        for (int column = 1; column <= screen_columns; ++column)
            screen.cells[last_text_row + 1][column - 1] = {blanks[column % 3], 0x4F};
    screen.position = position;
    return screen;
}

// The shell goes on at column 1 of a row of its own: below the text position
// unless it stands in column 1, and below the lowest row with text on it.
TEST(TerminalOutput, RestoreLeavesTheShellALineOfItsOwn) {
    struct Case {
        const char* what;
        int last_text_row;
        ScreenPosition position;
        TerminalSize size;
        const char* move;  // the move that ends the restore
    };
    const Case cases[] = {
        {"waiting at the Dial line", 4, {4, 1}, full_size, "\x1b[5;1H"},
        {"waiting at the time prompt", 11, {4, 1}, full_size, "\x1b[12;1H"},
        {"in the countdown", 14, {4, 1}, full_size, "\x1b[15;1H"},
        {"after arrival", 14, {16, 1}, full_size, "\x1b[16;1H"},
        {"after the call-now text", 12, {12, 24}, full_size, "\x1b[13;1H"},
        {"after an open failure", 7, {8, 1}, full_size, "\x1b[8;1H"},
        {"a blank screen", 0, {1, 1}, full_size, "\x1b[1;1H"},
        {"text on the last row", 25, {4, 1}, full_size, "\x1b[25;1H\r\n"},
        {"text position on the last row", 3, {25, 9}, full_size, "\x1b[25;1H\r\n"},
        {"a taller terminal", 25, {4, 1}, {30, 80}, "\x1b[26;1H"},
        {"a shorter terminal with room", 14, {4, 1}, {20, 80}, "\x1b[15;1H"},
        {"a shorter terminal without", 14, {4, 1}, {10, 40}, "\x1b[10;1H\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenCells shown = screen_with_text(c.last_text_row, c.position);
        shown.cursor_visible = false;
        std::string out;
        render_restore(shown, c.size, out);
        EXPECT_EQ(out, std::string("\x18\x1b[0m\x1b[?7h\x1b[?25h\x1b[?2004l") + c.move);

        // In a terminal: the shell's text lands in column 1 of a blank row, in
        // its own colours, and nothing of the program's text is lost.
        VtermScreen terminal(c.size.rows, c.size.columns);
        terminal.feed(rendered(blank_screen(), shown, true, c.size));
        terminal.feed(out);
        EXPECT_TRUE(terminal.cursor_visible());
        EXPECT_EQ(terminal.cursor_column(), 1);
        int row = terminal.cursor_row();
        bool scrolled = std::strstr(c.move, "\r\n") != nullptr;
        terminal.feed("$ prompt");
        EXPECT_EQ(terminal.row_text(row).substr(0, 8), "$ prompt");
        EXPECT_EQ(terminal.cell(row, 1).foreground, -1);
        int last_shown = std::min(c.last_text_row, c.size.rows);
        int last_text_now = last_shown - (scrolled ? 1 : 0);  // where the lowest text row is now
        if (last_shown > 0) {
            EXPECT_EQ(terminal.row_text(last_text_now).substr(0, 6), "TTTTTT");
        }
        EXPECT_GT(row, last_text_now);
    }
}

// The signal handler's form: the same bytes in a fixed buffer, NUL-terminated;
// a buffer too small takes the whole pieces that fit and no piece cut short.
TEST(TerminalOutput, RestoreBytesFitAFixedBuffer) {
    ScreenCells shown = screen_with_text(25, {25, 80});
    std::string expected;
    render_restore(shown, {24, 80}, expected);
    EXPECT_EQ(expected, "\x18\x1b[0m\x1b[?7h\x1b[?25h\x1b[?2004l\x1b[24;1H\r\n");

    char bytes[restore_bytes_room];
    std::memset(bytes, 'x', sizeof bytes);
    std::size_t count = render_restore_bytes(shown, {24, 80}, bytes, sizeof bytes);
    EXPECT_EQ(std::string(bytes, count), expected);
    EXPECT_EQ(bytes[count], '\0');
    // The largest move there can be still fits.
    EXPECT_LT(render_restore_bytes(shown, {99999, 99999}, bytes, sizeof bytes), restore_bytes_room);

    std::memset(bytes, 'x', sizeof bytes);
    count = render_restore_bytes(shown, {24, 80}, bytes, 11);
    EXPECT_EQ(std::string(bytes, count), "\x18\x1b[0m\x1b[?7h");
    EXPECT_EQ(bytes[count], '\0');
    EXPECT_EQ(bytes[11], 'x');
    EXPECT_EQ(render_restore_bytes(shown, {24, 80}, bytes, 1), 0u);
    EXPECT_EQ(bytes[0], '\0');
    EXPECT_EQ(render_restore_bytes(shown, {24, 80}, nullptr, 0), 0u);
}

}  // namespace
