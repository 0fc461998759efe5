// The dialogue that asks for the time of day of the call.
#pragma once

#include <cstdint>

struct CallTime {
    std::uint16_t hours;
    std::uint16_t minutes;
    std::uint16_t seconds;
};

// Asks until a valid time is typed and returns it (never 0:00:00). An all-zero
// entry ends the run through call_now_exit, ESC through error_exit.
CallTime enter_call_time();
