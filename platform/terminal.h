// The real terminal: raw input, rendering of the screen model to the output,
// the one wait of the program, the signals that stop, end or resize it, and
// the restore.
#pragma once

#include "charset.h"

namespace Terminal {

// Takes over the terminal on the given descriptors: raw input on input_fd
// (when it is a terminal), the screen on output_fd in the character set,
// signal handling. The
// output is written without ever blocking, so a terminal that stops reading
// holds up nothing but the screen.
void start(int input_fd, int output_fd, const Charset& charset);

// Sends what changed on the screen model since the last flush, as far as the
// terminal takes it now; the rest goes out during the next waits.
void flush();

// Flushes, then waits until fd is readable or timeout_ns have passed, acting on
// a stop, a resume or a resize that arrives meanwhile. Returns 1 when fd is
// readable, 0 when the time is up, and -1 when such a signal cut the wait short.
// A timeout of 0 only passes through: the key loop calls it between keys.
int wait_readable(int fd, long timeout_ns);

// Flushes and gives the terminal back to the shell, with the cursor on a line
// of its own below the program's text. Safe to call twice.
void finish();

}  // namespace Terminal
