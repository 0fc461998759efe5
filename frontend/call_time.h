// The dialogue that asks for the time of day of the call.
#pragma once

#include <cstdint>

struct CallTime {
    std::uint16_t hours;
    std::uint16_t minutes;
    std::uint16_t seconds;
};

// How the time entry ended: a time given, an all-zero entry (the call now),
// ESC, or the end of input. Given up or ended, the text position is where the
// error exit's text is to go.
enum class TimeEntryEnd { time_given, call_now, given_up, input_ended };

struct TimeEntry {
    TimeEntryEnd end;
    CallTime time;  // when a time was given: a valid one, never 0:00:00
};

// Asks until a valid time is typed, or the entry ends otherwise.
TimeEntry enter_call_time();
