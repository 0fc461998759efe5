// The countdown to the call. Each sample reads the clock afresh and shows the
// seconds left to the next occurrence of the requested time of day. The call
// is due when a sample falls in the requested second, or when the requested
// second passed between two samples (the machine was suspended, the process
// stopped, the clock stepped forward), so a late sample never costs a day.
#include "countdown.h"

#include <cstdint>
#include <cstdio>

#include "clock.h"
#include "clock_panel.h"
#include "driver.h"
#include "keyboard.h"
#include "screen.h"

namespace {

constexpr long day_seconds = 86400;

long modulo_day(long seconds) { return ((seconds % day_seconds) + day_seconds) % day_seconds; }

// True when the target second lies in (previous, now], going forward by less
// than half a day; a clock set back is never arrival.
bool passed_over(long previous, long now, long target) {
    long advanced = modulo_day(now - previous);
    long ahead = modulo_day(target - previous);
    return advanced < day_seconds / 2 && ahead >= 1 && ahead <= advanced;
}

}  // namespace

int draw_countdown(short row, short foreground, short background, const CallTime& target, CountdownSample& sample) {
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

    long now_second = (now.hour * 60L + now.minute) * 60L + now.second;
    long target_second = (target.hours * 60L + target.minutes) * 60L + target.seconds;
    bool due = count == 0 || (sample.previous_second >= 0 && passed_over(sample.previous_second, now_second, target_second));
    sample.previous_second = now_second;
    if (due) count = 0;

    char line[81];
    std::snprintf(line, sizeof line, "Time left in seconds: %08d", static_cast<int>(count));
    Screen::write(line);
    return due ? 1 : 0;
}

void run_countdown(const CallTime& target) {
    const int base_row = Screen::position().row;
    CountdownSample sample;
    int arrived = 0;
    for (;;) {
        draw_clock_panel(2, 7, 1);
        arrived = draw_countdown(static_cast<short>(base_row + 2), 14, 1, target, sample);
        if (arrived != 0 || Keyboard::key_waiting()) break;
        Keyboard::wait_for_key_or_tick();
    }
    draw_clock_panel(2, 15, 1);
    Screen::move_to(base_row + 4, 1);
    if (arrived != 0) call_now_exit();
    Keyboard::read_key();
    error_exit();
}
