// The countdown to the call, beside the running clock panel.
#pragma once

#include <cstdint>

#include "call_time.h"

// Draws "Time left in seconds: %08d" on row in the given colours from a fresh
// clock reading, and returns the count it drew: the seconds to the next
// occurrence of the target time of day, 0 during the requested second itself.
std::int32_t draw_countdown(short row, short foreground, short background, const CallTime& target);

// Counts down until the call is due (call_now_exit) or a key is pressed
// (error_exit). The end of input is no key: the countdown goes on to the call.
[[noreturn]] void run_countdown(const CallTime& target);
