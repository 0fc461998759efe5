// A clock that moves only when the tests say so, and remembers the order in
// which it was read.
#include <ctime>

#include "clock.h"
#include "fakes.h"

namespace {
std::time_t current = 0;  // seconds, read as UTC so no time zone enters the tests
std::vector<long> steps;
std::size_t next_step = 0;
std::string reads;

// The current time as calendar fields.
std::tm broken_down() {
    std::tm t{};
    gmtime_r(&current, &t);
    return t;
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
    current = timegm(&t);
    steps.clear();
    next_step = 0;
    reads.clear();
}

void fake_clock_tick_steps(std::vector<long> new_steps) {
    steps = std::move(new_steps);
    next_step = 0;
}

void fake_clock_advance(long seconds) { current += seconds; }

const std::string& fake_clock_reads() { return reads; }

void fake_clock_tick() {
    current += next_step < steps.size() ? steps[next_step++] : 1;
}

TimeOfDay Clock::now() {
    reads += 't';
    std::tm t = broken_down();
    return {static_cast<std::uint8_t>(t.tm_hour), static_cast<std::uint8_t>(t.tm_min),
            static_cast<std::uint8_t>(t.tm_sec), 0};
}

// The waits move this clock themselves, so their deadline is never looked at.
long Clock::end_of_second(const TimeOfDay&) { return 0; }

CalendarDate Clock::today() {
    reads += 'd';
    std::tm t = broken_down();
    return {static_cast<std::uint8_t>(t.tm_mday), static_cast<std::uint8_t>(t.tm_mon + 1),
            static_cast<std::uint16_t>(t.tm_year + 1900), static_cast<std::uint8_t>(t.tm_wday)};
}
