// The calendar clock: the local date and time of day.
#pragma once

#include <cstdint>

struct CalendarDate {
    std::uint8_t day;       // 1 to 31
    std::uint8_t month;     // 1 to 12
    std::uint16_t year;     // the full year, e.g. 1991
    std::uint8_t weekday;   // 0 to 6, 0 = Sunday
};

struct TimeOfDay {
    std::uint8_t hour;        // 0 to 23
    std::uint8_t minute;      // 0 to 59
    std::uint8_t second;      // 0 to 59
    std::uint8_t hundredths;  // 0 to 99
};

namespace Clock {

// The local time of day, read now.
TimeOfDay now();

// The local date, read now.
CalendarDate today();

// The moment, on the monotonic clock, at which the second of a reading of the
// time of day ends: a wait until then lets the next drawing show the next
// second. Now, when that second has already ended.
long end_of_second(const TimeOfDay& reading);

}  // namespace Clock

constexpr long second_ns = 1'000'000'000;

// Nanoseconds on the monotonic clock, for timing waits: it never jumps when
// the time of day is set.
long monotonic_ns();
