// What the keyboard target links in place of the clock and the terminal the
// keyboard waits with: a monotonic clock that moves only when the keyboard
// waits with nothing to read, so that no pause costs real time, and a
// terminal that has no signal keys and takes all its output at once.
#pragma once

// Sets the clock back to its start.
void stand_in_clock_reset();
