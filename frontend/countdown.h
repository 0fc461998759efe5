// The countdown to the call, beside the running clock panel.
#pragma once

#include "call_time.h"

// Seconds of the day of the sample before this one; -1 before the first sample.
struct CountdownSample {
    long previous_second = -1;
};

// Draws "Time left in seconds: %08d" on row in the given colours from a fresh
// clock reading. Returns 1 when the call is due: the count is 0, or the
// requested second fell between the previous sample and this one.
int draw_countdown(short row, short foreground, short background, const CallTime& target,
                   CountdownSample& sample);

// Counts down until the call is due (call_now_exit) or a key is pressed (error_exit).
[[noreturn]] void run_countdown(const CallTime& target);
