// The calendar clock, read from the system's real-time clock in local time.
// A second of the time of day begins with a second of the real-time clock, so
// the end of the second a reading shows is the next whole second there.
#include "clock.h"

#include <ctime>

namespace {

// The real-time clock now.
timespec read_clock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// The local calendar fields of a reading.
std::tm local_time(const timespec& now) {
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return local;
}

// The time of day of a reading. A leap second shows as the last second of
// its minute.
TimeOfDay time_of_day(const timespec& now) {
    std::tm local = local_time(now);
    int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return {static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
            static_cast<std::uint8_t>(second), static_cast<std::uint8_t>(now.tv_nsec / 10'000'000)};
}

}  // namespace

long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * second_ns + now.tv_nsec;
}

TimeOfDay Clock::now() { return time_of_day(read_clock()); }

CalendarDate Clock::today() {
    std::tm local = local_time(read_clock());
    return {static_cast<std::uint8_t>(local.tm_mday), static_cast<std::uint8_t>(local.tm_mon + 1),
            static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint8_t>(local.tm_wday)};
}

// The clock is read again: when it shows another second than the reading (the
// second has passed, or the clock was set), the reading's second is over. The
// monotonic clock is read last, so the end is never put early.
long Clock::end_of_second(const TimeOfDay& reading) {
    const timespec now = read_clock();
    const long monotonic = monotonic_ns();
    const TimeOfDay shown = time_of_day(now);
    if (shown.hour != reading.hour || shown.minute != reading.minute || shown.second != reading.second)
        return monotonic;
    return monotonic + (second_ns - now.tv_nsec);
}
