// The countdown to the call. Each sample reads the clock afresh and shows the
// seconds left to the next occurrence of the requested time of day. The call
// is due when a sample falls in the requested second, or when the requested
// second passed between two samples (the machine was suspended, the process
// stopped, the clock stepped forward), so a late sample never costs a day.
// A key gives the call up. The end of input is no key: once nothing more can
// be read, the countdown goes on to the call, and sleeps to each next second
// without looking at the keyboard again.
#include "countdown.h"

#include <cstdio>

#include "clock.h"
#include "clock_panel.h"
#include "keyboard.h"
#include "screen.h"
#include "terminal.h"

namespace {

constexpr std::int32_t day_seconds = 86400;
constexpr std::int32_t no_sample = -1;

// Writes the count line at the text position.
void write_count(std::int32_t count) {
    char line[81];
    std::snprintf(line, sizeof line, "Time left in seconds: %08d", static_cast<int>(count));
    Screen::write(line);
}

// True when the requested second fell between the two samples whose counts
// are previous and now. The count went down by (previous - now), modulo a day,
// as far as the clock went forward; when it went down by at least previous,
// the clock went over the requested second. A step of half a day or more is
// taken as a clock set back, which is never arrival.
bool passed_over(std::int32_t previous, std::int32_t now) {
    if (previous == no_sample) return false;
    std::int32_t advanced = ((previous - now) % day_seconds + day_seconds) % day_seconds;
    return advanced < day_seconds / 2 && advanced >= previous;
}

// True when the call is due at the sample of this count. A sample that went
// over the requested second is shown as 0, as the second itself would have.
bool due(std::int32_t previous, std::int32_t count, short count_row) {
    if (count == 0) return true;
    if (!passed_over(previous, count)) return false;
    Screen::move_to(count_row, 1);
    write_count(0);
    return true;
}

// Ends the countdown: the last panel in bright white, the text position two
// rows below the count.
bool end_countdown(int base_row, bool arrived) {
    draw_clock_panel(2, bright_white, blue);
    Screen::move_to(base_row + 4, 1);
    return arrived;
}

}  // namespace

std::int32_t draw_countdown(short row, short foreground, short background, const CallTime& target) {
    Screen::set_cursor_visible(0);
    TimeOfDay now = Clock::now();
    Screen::set_background(background);
    Screen::set_foreground(foreground);
    Screen::move_to(row, 1);

    std::int32_t hours = std::int32_t{target.hours} - now.hour;
    bool earlier = target.hours != now.hour     ? target.hours < now.hour
                   : target.minutes != now.minute ? target.minutes < now.minute
                                                  : target.seconds < now.second;
    if (earlier) hours += 24;
    std::int32_t count = (hours * 60 + std::int32_t{target.minutes} - now.minute) * 60 + std::int32_t{target.seconds} -
                         now.second;
    write_count(count);
    return count;
}

// Each sample's line shows the count of its own reading; the loop keeps the
// count of the sample before, which is all it needs to see that the clock
// went over the requested second.
bool run_countdown(const CallTime& target) {
    const int base_row = Screen::position().row;
    const auto count_row = static_cast<short>(base_row + 2);
    std::int32_t previous = no_sample;
    bool input_open = true;
    for (;;) {
        // The panel reads the clock before the count does, so the wait ends
        // with the panel's second, which ends first.
        TimeOfDay shown = draw_clock_panel(2, light_grey, blue);
        std::int32_t count = draw_countdown(count_row, yellow, blue, target);
        if (due(previous, count, count_row)) return end_countdown(base_row, true);
        previous = count;
        if (input_open && Keyboard::key_waiting()) {
            if (Keyboard::read_key() != key_input_ended) return end_countdown(base_row, false);
            input_open = false;
        }
        // At its end the keyboard's wait would end at once, as the end is
        // always there to see; the sleep leaves the keyboard out.
        if (input_open)
            Keyboard::wait_for_key_until(Clock::end_of_second(shown));
        else
            Terminal::wait_readable(-1, Clock::end_of_second(shown));
    }
}
