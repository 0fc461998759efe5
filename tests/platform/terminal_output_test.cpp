// Rendering of the screen model: what it costs (nothing for an unchanged
// screen, a move, a colour and a glyph for one cell) and what a real terminal
// emulator shows after the bytes, cell for cell, at full and smaller sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cp437.h"
#include "terminal_output.h"
#include "vterm_screen.h"

namespace {

constexpr TerminalSize full_size{25, 80};

// What the program sends before its first frame: autowrap off, so writing the
// bottom-right cell does not scroll the terminal.
constexpr const char* autowrap_off = "\x1b[?7l";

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

std::string rendered(const ScreenCells& shown, const ScreenCells& now, bool repaint = false,
                     TerminalSize size = full_size) {
    std::string out;
    int attribute = unknown_attribute;
    render_changes(shown, now, repaint, size, attribute, out);
    return out;
}

// How often text occurs in bytes.
int occurrences(const std::string& bytes, const std::string& text) {
    int count = 0;
    for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++count;
    return count;
}

// Checks that the emulator shows the model's cells in its top-left corner.
void expect_shows(const VtermScreen& terminal, const ScreenCells& model) {
    int rows = std::min(terminal.rows, screen_rows);
    int columns = std::min(terminal.columns, screen_columns);
    int wrong = 0;
    for (int row = 1; row <= rows && wrong < 5; ++row)
        for (int column = 1; column <= columns && wrong < 5; ++column) {
            const Cell& cell = model.cells[row - 1][column - 1];
            VtermCell seen = terminal.cell(row, column);
            bool same = seen.text == cp437_glyph(cell.byte) && seen.foreground == (cell.attribute & 15) &&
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
    ScreenCells shown = blank_screen();
    shown.cursor_visible = false;
    ScreenCells now = shown;
    int attribute = unknown_attribute;
    std::string out;
    now.cells[2][12] = {'6', 0x17};
    render_changes(shown, now, false, full_size, attribute, out);
    EXPECT_EQ(out, "\x1b[3;13H\x1b[0;37;44m6");
    EXPECT_EQ(attribute, 0x17);

    shown = now;
    now.cells[2][12] = {'7', 0x17};
    out.clear();
    render_changes(shown, now, false, full_size, attribute, out);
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
    terminal.feed(autowrap_off);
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
    terminal.feed(autowrap_off);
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
    terminal.feed(autowrap_off);
    ScreenCells now = busy_screen();
    terminal.feed(rendered(blank_screen(), now, true, {30, 100}));
    expect_shows(terminal, now);
    EXPECT_EQ(terminal.cell(1, 81).text, " ");
    EXPECT_EQ(terminal.cell(26, 1).text, " ");
}

TEST(TerminalOutput, CursorVisibilityFollowsTheModel) {
    VtermScreen terminal(screen_rows, screen_columns);
    terminal.feed(autowrap_off);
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

TEST(TerminalOutput, RestoreLeavesTheTerminalForTheShell) {
    ScreenCells now = busy_screen();
    now.cursor_visible = false;
    now.position = {25, 80};
    std::string out;
    render_restore(now, {24, 80}, out);
    EXPECT_EQ(out, "\x1b[0m\x1b[?7h\x1b[?25h\x1b[24;80H");

    VtermScreen terminal(screen_rows, screen_columns);
    terminal.feed(autowrap_off);
    terminal.feed(rendered(blank_screen(), now, true));
    EXPECT_FALSE(terminal.cursor_visible());
    out.clear();
    render_restore(now, full_size, out);
    terminal.feed(out);
    expect_shows(terminal, now);
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(terminal.cursor_row(), 25);
    EXPECT_EQ(terminal.cursor_column(), 80);
    // Text written now lands in the shell's colours.
    terminal.feed("\r$");
    EXPECT_EQ(terminal.cell(25, 1).foreground, -1);
}

}  // namespace
