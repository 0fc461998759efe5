// The calendar clock, read from the system's real-time clock in local time.
// The keyboard's wait is timed on the same clock (see clock_last_second), so a
// wait woken at the start of a second reads that second here.
#include "clock.h"

#include <ctime>

namespace {

std::time_t last_second = 0;

timespec read_clock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

std::tm local_time(const timespec& now) {
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return local;
}

}  // namespace

long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000L + now.tv_nsec;
}

// The date's reading does not count: the panel reads the date after the time,
// and a second that began between the two must still be shown.
std::time_t clock_last_second() { return last_second; }

TimeOfDay Clock::now() {
    timespec now = read_clock();
    last_second = now.tv_sec;
    std::tm local = local_time(now);
    // A leap second shows as the last second of its minute.
    int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return {static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
            static_cast<std::uint8_t>(second), static_cast<std::uint8_t>(now.tv_nsec / 10'000'000)};
}

CalendarDate Clock::today() {
    std::tm local = local_time(read_clock());
    return {static_cast<std::uint8_t>(local.tm_mday), static_cast<std::uint8_t>(local.tm_mon + 1),
            static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint8_t>(local.tm_wday)};
}
