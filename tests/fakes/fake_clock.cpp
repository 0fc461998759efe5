// A clock that moves only when the tests say so, and remembers the order in
// which it was read.
#include <ctime>

#include "clock.h"
#include "fakes.h"

namespace {
std::int64_t current = 0;  // seconds, read as UTC so no time zone enters the tests
std::vector<long> steps;
std::size_t next_step = 0;
std::string reads;

// The current time as calendar fields, worked out again only when the clock
// has moved: a clock panel reads it twice at every key.
const std::tm& broken_down() {
    static std::int64_t done_for = 0;
    static std::tm parts{};
    static bool done = false;
    if (!done || done_for != current) {
        const auto t = static_cast<std::time_t>(current);
        gmtime_r(&t, &parts);
        done_for = current;
        done = true;
    }
    return parts;
}
}  // namespace

void fake_clock_set(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    fake_clock_set_seconds(timegm(&t));
}

void fake_clock_set_seconds(std::int64_t seconds) {
    current = seconds;
    steps = {};
    next_step = 0;
    reads.clear();
}

void fake_clock_tick_steps(std::vector<long> new_steps) {
    steps = std::move(new_steps);
    next_step = 0;
}

void fake_clock_advance(long seconds) { current += seconds; }

const std::string& fake_clock_reads() { return reads; }

void fake_clock_tick(long seconds) { current += next_step < steps.size() ? steps[next_step++] : seconds; }

TimeOfDay Clock::now() {
    reads += 't';
    const std::tm& t = broken_down();
    return {static_cast<std::uint8_t>(t.tm_hour), static_cast<std::uint8_t>(t.tm_min),
            static_cast<std::uint8_t>(t.tm_sec), 0};
}

// The waits move this clock themselves, so their deadline is never looked at.
long Clock::end_of_second(const TimeOfDay&) { return 0; }

CalendarDate Clock::today() {
    reads += 'd';
    const std::tm& t = broken_down();
    return {static_cast<std::uint8_t>(t.tm_mday), static_cast<std::uint8_t>(t.tm_mon + 1),
            static_cast<std::uint16_t>(t.tm_year + 1900), static_cast<std::uint8_t>(t.tm_wday)};
}
