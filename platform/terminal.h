// The real terminal: raw input, rendering of the screen model to the output,
// the one wait of the program, and the terminal given back at the end.
#pragma once

#include "charset.h"
#include "key_decoder.h"

namespace Terminal {

// Takes over the terminal on the given descriptors: raw input on input_fd
// (when it is a terminal), the screen on output_fd in the character set, and
// the signals. The output is written without ever blocking, so a terminal
// that stops reading holds up nothing but the screen.
void start(int input_fd, int output_fd, const Charset& charset);

// The descriptor to read the keys from once started: on a terminal, a
// non-blocking one of the program's own, as a read may find nothing after
// poll said there was input; else input_fd itself.
int input();

// Sends what changed on the screen model since the last flush, as far as the
// terminal takes it now; the rest goes out during the next waits.
void flush();

// How a wait ended.
enum class WaitOutcome {
    input_ready,      // the descriptor waited on is readable (or at its end, or failing)
    deadline_passed,  // the time is up
    job_signal,       // a resume or a resize was acted on: the screen may want drawing anew
    stop_requested,   // a stop came: the caller reads what must not reach the shell, then stop_and_resume
};

// Flushes, then waits until fd is readable (none for fd -1) or the monotonic
// clock reaches deadline_ns, sending what the terminal has not taken yet as it
// takes it, and acting on a resume or a resize that comes meanwhile.
WaitOutcome wait_readable(int fd, long deadline_ns);

// The bytes of the terminal's signal keys as the shell had them, which raw
// mode reads as bytes; none when the input is no terminal or had no signal
// keys on.
SignalBytes signal_bytes();

// True when output is waiting for the terminal and it has taken none of it
// for the patience the end gives it: a terminal that takes nothing is not
// waited on any longer.
bool output_stalled();

// Gives the terminal back, stops as a job does, and takes the terminal over
// again once resumed.
void stop_and_resume();

// Gives the terminal back to the shell, the last frame sent first, with the
// cursor on a line of its own below the program's text. Safe to call twice.
void finish();

}  // namespace Terminal
