// The dialogue that asks for the time of day of the call.
#pragma once

#include <cstdint>

#include "key_wait.h"

struct CallTime {
    std::uint16_t hours;
    std::uint16_t minutes;
    std::uint16_t seconds;
};

// What the time entry gives: the time asked for, unless the input ended first.
struct TimeEntry {
    DialogueEnd end;
    CallTime time;  // when answered
};

// Asks until a valid time is typed and returns it (never 0:00:00). An all-zero
// entry ends the run through call_now_exit, ESC through error_exit.
TimeEntry enter_call_time();
