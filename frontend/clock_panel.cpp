// The date and time panel on rows 2 and 3. Every drawing reads the clock
// afresh and rewrites both lines.
#include "clock_panel.h"

#include <cstdio>

#include "screen.h"

namespace {

const char* const day_names[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The longest lines the panel can draw: "Date: Wednesday - 12/31/199" and
// "Time: 23:59:59". Shorter lines are padded with blanks to these widths, so a
// shorter line (after midnight, or with a shorter day name) leaves nothing of
// the longer one behind it.
constexpr int date_width = 27;
constexpr int time_width = 14;

// Writes text padded with blanks to width, then a line feed.
void write_padded_line(const char* text, int width) {
    char line[82];
    std::snprintf(line, sizeof line, "%-*s\n", width, text);
    Screen::write(line);
}

}  // namespace

TimeOfDay draw_clock_panel(short row, short foreground, short background) {
    char text[81];
    Screen::set_cursor_visible(0);
    // The time is read before the date, so around midnight one drawing may pair
    // the day's last second with the next day's date; the next drawing is right.
    TimeOfDay time = Clock::now();
    CalendarDate date = Clock::today();
    Screen::set_background(background);
    Screen::set_foreground(foreground);
    Screen::move_to(row, 1);
    // The year shows as years since 1900: 2000 is 100.
    std::snprintf(text, sizeof text, "Date: %s - %u/%02u/%02u", day_names[date.weekday % 7], unsigned{date.month},
                  unsigned{date.day}, static_cast<unsigned>(date.year - 1900));
    write_padded_line(text, date_width);
    std::snprintf(text, sizeof text, "Time: %u:%02u:%02u", unsigned{time.hour}, unsigned{time.minute},
                  unsigned{time.second});
    write_padded_line(text, time_width);
    return time;
}
