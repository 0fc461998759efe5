// The countdown to the call, beside the running clock panel.
#pragma once

#include <cstdint>

#include "call_time.h"

// Draws "Time left in seconds: %08d" on row in the given colours from a fresh
// clock reading, and returns the count it drew: the seconds to the next
// occurrence of the target time of day, 0 during the requested second itself.
std::int32_t draw_countdown(short row, short foreground, short background, const CallTime& target);

// Counts down until the call is due (true) or a key is pressed (false), and
// leaves the text position two rows below the count. The end of input is no
// key: the countdown goes on to the call.
bool run_countdown(const CallTime& target);
