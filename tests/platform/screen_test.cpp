// The screen model's rules: its state at start, clamping, colours, the text
// position through writes, line ends, bytes written as glyphs, the move to the
// next row after the last column, scrolling and clearing. The model is read
// directly; no terminal is involved.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "screen.h"

namespace {

const Cell& cell_at(int row, int column) { return Screen::cells().cells[row - 1][column - 1]; }

// The bytes of columns first..last of a row.
std::string row_bytes(int row, int first = 1, int last = screen_columns) {
    std::string bytes;
    for (int column = first; column <= last; ++column) bytes += static_cast<char>(cell_at(row, column).byte);
    return bytes;
}

// Whether every cell of a row is a blank in the attribute.
bool row_blank(int row, unsigned char attribute) {
    for (int column = 1; column <= screen_columns; ++column)
        if (!(cell_at(row, column) == Cell{' ', attribute})) return false;
    return true;
}

// What differs from the state at start: blank light grey on black, (1, 1),
// the cursor shown. Empty when nothing does.
std::string difference_from_start() {
    std::string differences;
    for (int row = 1; row <= screen_rows; ++row)
        if (!row_blank(row, 0x07)) differences += "row " + std::to_string(row) + " is not blank light grey on black; ";
    if (!(Screen::position() == ScreenPosition{1, 1})) differences += "the position is not (1, 1); ";
    if (Screen::cells().foreground != 7) differences += "the foreground is not 7; ";
    if (Screen::cells().background != 0) differences += "the background is not 0; ";
    if (!Screen::cells().cursor_visible) differences += "the cursor is hidden; ";
    return differences;
}

// The start is looked at in a process of its own, started afresh (the
// "threadsafe" style runs the test binary again for the death test), so no
// other test can have drawn on the model before.
TEST(ScreenModelDeathTest, StartsBlankLightGreyOnBlackWithTheCursorShown) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string differences = difference_from_start();
            std::fputs(differences.c_str(), stderr);
            std::exit(differences.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ScreenModel, ResetGoesBackToTheStart) {
    Screen::move_to(5, 5);
    Screen::set_foreground(14);
    Screen::set_background(1);
    Screen::write("text");
    Screen::set_cursor_visible(0);
    Screen::reset();
    EXPECT_EQ(difference_from_start(), "");
}

TEST(ScreenModel, MoveToClampsEachValueAndReturnsTheOldPosition) {
    Screen::reset();
    struct Case {
        int row, column;
        ScreenPosition expected;
    };
    const Case cases[] = {
        {0, 99, {1, 80}},    {12, 40, {12, 40}}, {-7, -7, {1, 1}},   {26, 81, {25, 80}},
        {25, 1, {25, 1}},    {1, 80, {1, 80}},   {1000, 0, {25, 1}}, {3, -2147483647 - 1, {3, 1}},
    };
    ScreenPosition previous{1, 1};
    for (const Case& c : cases) {
        EXPECT_EQ(Screen::move_to(c.row, c.column), previous) << c.row << "," << c.column;
        EXPECT_EQ(Screen::position(), c.expected) << c.row << "," << c.column;
        previous = c.expected;
    }
}

TEST(ScreenModel, ColoursMakeTheCellAttribute) {
    Screen::reset();
    struct Case {
        int foreground;
        std::int32_t background;
        int kept_foreground;
        unsigned char attribute;
    };
    const Case cases[] = {
        {7, 0, 7, 0x07},      {14, 1, 14, 0x1E},   {15, 4, 15, 0x4F},  {0, 7, 0, 0x70},
        {16, 0, 16, 0x80},    {20, 1, 20, 0x94},   {31, 7, 31, 0xFF},  // 16 to 31 blink
        {32, 0, 15, 0x0F},    {-1, 0, 15, 0x0F},   {255, 0, 15, 0x0F},  // out of range: bright white
        {7, 9, 7, 0x17},      {7, 8, 7, 0x07},     {7, -1, 7, 0x77},   // background: low three bits
        {7, 0x7FFFFFF9, 7, 0x17},
    };
    int previous = 7;
    for (const Case& c : cases) {
        EXPECT_EQ(Screen::set_foreground(c.foreground), previous) << c.foreground;
        Screen::set_background(c.background);
        EXPECT_EQ(Screen::cells().foreground, c.kept_foreground) << c.foreground;
        Screen::move_to(1, 1);
        Screen::write("A");
        EXPECT_EQ(cell_at(1, 1), (Cell{'A', c.attribute})) << c.foreground << " on " << c.background;
        previous = c.kept_foreground;
    }
}

TEST(ScreenModel, WritingMovesTheTextPosition) {
    Screen::reset();
    struct Case {
        ScreenPosition start;
        std::string text;
        ScreenPosition end;
    };
    const Case cases[] = {
        {{5, 10}, "ab", {5, 12}},
        {{5, 10}, "\r", {5, 1}},
        {{5, 10}, "\n", {6, 1}},
        {{5, 10}, "\r\n", {6, 1}},
        {{5, 10}, "\n\r", {6, 1}},
        {{5, 10}, "\n\n", {7, 1}},
        {{5, 10}, "", {5, 10}},
        {{1, 1}, std::string(79, 'x'), {1, 80}},
        {{1, 1}, std::string(80, 'x'), {2, 1}},  // the last column moves on at once
        {{1, 1}, std::string(80, 'x') + "\n", {3, 1}},
        {{1, 1}, std::string(81, 'x'), {2, 2}},
        {{1, 80}, "x", {2, 1}},
        {{1, 80}, "\r", {1, 1}},
        {{3, 5}, "\x1b\x01\x07\t\b", {3, 10}},  // control codes are glyphs
    };
    for (const Case& c : cases) {
        Screen::move_to(c.start.row, c.start.column);
        Screen::write(c.text.c_str());
        EXPECT_EQ(Screen::position(), c.end) << c.start.row << "," << c.start.column << " + " << c.text.size();
    }
}

// Written as glyphs, the line ends take a cell like any other byte.
TEST(ScreenModel, WriteGlyphsShowsLineEndsAsGlyphs) {
    Screen::reset();
    Screen::move_to(4, 1);
    Screen::write_glyphs("a\rb\nc");
    EXPECT_EQ(row_bytes(4, 1, 6), "a\rb\nc ");
    EXPECT_EQ(Screen::position(), (ScreenPosition{4, 6}));
    EXPECT_TRUE(row_blank(5, 0x07));

    std::string line(79, '\n');
    Screen::move_to(25, 1);
    Screen::write_glyphs((line + "\r").c_str());  // the last column moves on, and scrolls, as write does
    EXPECT_EQ(Screen::position(), (ScreenPosition{25, 1}));
    EXPECT_EQ(row_bytes(24), line + "\r");
}

TEST(ScreenModel, BytesLandInTheirCellsAndCarryOnInTheNextRow) {
    Screen::reset();
    Screen::move_to(1, 78);
    Screen::write("abcd");
    EXPECT_EQ(row_bytes(1, 78, 80), "abc");
    EXPECT_EQ(row_bytes(2, 1, 2), "d ");

    // Every byte but the two line ends is stored as it is.
    Screen::move_to(10, 1);
    Screen::write("\x1b\x01\x7f\xcd\xff\t\b");
    EXPECT_EQ(row_bytes(10, 1, 8), "\x1b\x01\x7f\xcd\xff\t\b ");

    // A line end leaves the cells it passes untouched.
    Screen::move_to(12, 1);
    Screen::write("12345");
    Screen::move_to(12, 3);
    Screen::write("\r\n");
    EXPECT_EQ(row_bytes(12, 1, 5), "12345");
}

TEST(ScreenModel, EightyCharactersFromTheLastRowScrollOnce) {
    Screen::reset();
    Screen::move_to(1, 1);
    Screen::write("first row");
    Screen::move_to(2, 1);
    Screen::write("second row");
    Screen::set_foreground(14);
    Screen::set_background(1);
    const std::string line(80, '=');
    Screen::move_to(25, 1);
    Screen::write(line.c_str());
    EXPECT_EQ(Screen::position(), (ScreenPosition{25, 1}));
    EXPECT_EQ(row_bytes(1, 1, 10), "second row");
    EXPECT_EQ(row_bytes(24), line);
    EXPECT_TRUE(row_blank(25, 0x1E));  // the new row in the current colours
}

TEST(ScreenModel, LineFeedOnTheLastRowScrolls) {
    Screen::reset();
    for (int row = 1; row <= screen_rows; ++row) {
        Screen::move_to(row, 1);
        Screen::write(std::to_string(row).c_str());
    }
    Screen::set_background(4);
    Screen::move_to(25, 7);
    Screen::write("\n");
    EXPECT_EQ(Screen::position(), (ScreenPosition{25, 1}));
    EXPECT_EQ(row_bytes(1, 1, 2), "2 ");
    EXPECT_EQ(row_bytes(24, 1, 2), "25");
    EXPECT_TRUE(row_blank(25, 0x47));
    Screen::write("\n\n");
    EXPECT_EQ(row_bytes(1, 1, 2), "4 ");
    EXPECT_EQ(row_bytes(22, 1, 2), "25");
}

TEST(ScreenModel, ClearBlanksInTheCurrentColours) {
    Screen::reset();
    Screen::move_to(5, 5);
    Screen::write("text");
    Screen::set_cursor_visible(0);
    Screen::set_foreground(14);
    Screen::set_background(1);
    Screen::clear(0);
    for (int row = 1; row <= screen_rows; ++row) EXPECT_TRUE(row_blank(row, 0x1E)) << row;
    EXPECT_EQ(Screen::position(), (ScreenPosition{1, 1}));
    EXPECT_EQ(Screen::cells().foreground, 14);
    EXPECT_EQ(Screen::cells().background, 1);
    EXPECT_FALSE(Screen::cells().cursor_visible);
}

TEST(ScreenModel, CursorSettingReturnsThePreviousOne) {
    Screen::reset();
    struct Case {
        int on;
        int previous;
        bool visible;
    };
    const Case cases[] = {{0, 1, false}, {0, 0, false}, {5, 0, true}, {1, 1, true}, {-1, 1, true}, {0, 1, false}};
    Screen::move_to(4, 4);
    for (const Case& c : cases) {
        EXPECT_EQ(Screen::set_cursor_visible(c.on), c.previous) << c.on;
        EXPECT_EQ(Screen::cells().cursor_visible, c.visible) << c.on;
    }
    EXPECT_EQ(Screen::position(), (ScreenPosition{4, 4}));
}

}  // namespace
