// The real terminal: raw input, rendering of the screen model to stdout, the
// one wait of the program, the signals that stop or end it, and the restore.
#pragma once

namespace Terminal {

// Takes over the terminal: raw input, autowrap off, signal handling.
void start();

// Sends what changed on the screen model since the last flush.
void flush();

// Flushes, then waits until stdin is readable or timeout_ns have passed.
// Returns 1 when stdin is readable, 0 when the time is up, and -1 when a
// signal that the program survives (a resize, a resume) cut the wait short.
int wait_readable(long timeout_ns);

// Flushes and gives the terminal back to the shell. Safe to call twice.
void finish();

}  // namespace Terminal
