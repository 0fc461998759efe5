// The clock panel: its two lines for the dates and times that matter, what a
// shorter line leaves of a longer one, the order of its two clock readings, and
// what each drawing leaves behind for the next writer (colours, cursor, position).
#include <gtest/gtest.h>

#include "clock_panel.h"
#include "fakes.h"
#include "screen.h"
#include "test_support.h"

namespace {

using ClockPanelTest = FrontendTest;

struct PanelCase {
    int year, month, day, hour, minute, second;
    const char* date_line;
    const char* time_line;
};

// The year is shown as years since 1900; the month and the hour have no leading
// zero, the day, the minute and the second do.
const PanelCase panel_cases[] = {
    {1991, 12, 25, 9, 5, 3, "Date: Wednesday - 12/25/91", "Time: 9:05:03"},
    {2000, 1, 1, 0, 0, 0, "Date: Saturday - 1/01/100", "Time: 0:00:00"},
    {2099, 12, 31, 23, 59, 7, "Date: Thursday - 12/31/199", "Time: 23:59:07"},
    {2001, 1, 5, 12, 0, 59, "Date: Friday - 1/05/101", "Time: 12:00:59"},
    {1999, 12, 5, 0, 0, 0, "Date: Sunday - 12/05/99", "Time: 0:00:00"},
};

TEST_F(ClockPanelTest, DrawsTheDateAndTimeLines) {
    for (const PanelCase& c : panel_cases) {
        SCOPED_TRACE(c.date_line);
        Screen::reset();
        fake_clock_set(c.year, c.month, c.day, c.hour, c.minute, c.second);
        draw_clock_panel(2, 7, 1);
        EXPECT_EQ(screen_row(2), padded(c.date_line));
        EXPECT_EQ(screen_row(3), padded(c.time_line));
        EXPECT_EQ(screen_row(4), padded(""));
    }
}

// Across midnight both lines get shorter: nothing of the day before stays behind them.
TEST_F(ClockPanelTest, AShorterLineLeavesNothingOfTheLongerOne) {
    fake_clock_set(1991, 12, 25, 23, 59, 59);
    draw_clock_panel(2, 7, 1);
    ASSERT_EQ(screen_row(2), padded("Date: Wednesday - 12/25/91"));
    ASSERT_EQ(screen_row(3), padded("Time: 23:59:59"));
    fake_clock_advance(1);
    draw_clock_panel(2, 7, 1);
    EXPECT_EQ(screen_row(2), padded("Date: Thursday - 12/26/91"));
    EXPECT_EQ(screen_row(3), padded("Time: 0:00:00"));
}

// The time is read before the date, each once, so a drawing at midnight can
// only pair the day's last second with the new date, never the old date with
// the new day's first second.
TEST_F(ClockPanelTest, ReadsTheTimeBeforeTheDate) {
    draw_clock_panel(2, 7, 1);
    EXPECT_EQ(fake_clock_reads(), "td");
}

TEST_F(ClockPanelTest, LeavesItsColoursSetTheCursorHiddenAndThePositionBelow) {
    Screen::set_background(1);
    Screen::clear(0);
    Screen::set_cursor_visible(1);
    Screen::move_to(20, 30);

    draw_clock_panel(2, 15, 1);
    for (int column = 1; column <= 13; ++column) {
        EXPECT_EQ(screen_attribute(2, column), attribute(15, 1)) << column;
        EXPECT_EQ(screen_attribute(3, column), attribute(15, 1)) << column;
    }
    EXPECT_EQ(Screen::cells().foreground, 15);
    EXPECT_EQ(Screen::cells().background, 1);
    EXPECT_FALSE(Screen::cells().cursor_visible);
    EXPECT_EQ(Screen::position(), (ScreenPosition{4, 1}));

    // A later drawing in light grey turns both lines back.
    Screen::set_foreground(4);
    Screen::set_background(7);
    Screen::set_cursor_visible(1);
    draw_clock_panel(2, 7, 1);
    for (int column = 1; column <= 13; ++column) {
        EXPECT_EQ(screen_attribute(2, column), attribute(7, 1)) << column;
        EXPECT_EQ(screen_attribute(3, column), attribute(7, 1)) << column;
    }
    EXPECT_EQ(Screen::cells().foreground, 7);
    EXPECT_EQ(Screen::cells().background, 1);
    EXPECT_FALSE(Screen::cells().cursor_visible);
    EXPECT_EQ(Screen::position(), (ScreenPosition{4, 1}));
}

}  // namespace
