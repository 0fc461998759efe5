// The real terminal: raw input, rendering of the screen model to the output,
// the one wait of the program, and the terminal given back at the end.
#pragma once

#include "charset.h"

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
    job_signal,       // a stop and resume or a resize was acted on: the screen may want drawing anew
};

// Flushes, then waits until fd is readable (none for fd -1) or the monotonic
// clock reaches deadline_ns, sending what the terminal has not taken yet as it
// takes it, and acting on a stop, a resume or a resize that comes meanwhile.
WaitOutcome wait_readable(int fd, long deadline_ns);

// Takes a report of the cursor's position that came with the keys. The first
// on the width probe's row within a second of the probe answers it: when the
// terminal drew its glyph two cells wide, every glyph of ambiguous width goes
// out as its one-cell look-alike from then on, and the screen is repainted.
// Any other report changes nothing.
void note_cursor_report(int row, int column);

// Gives the terminal back to the shell, the last frame sent first, with the
// cursor on a line of its own below the program's text. Safe to call twice.
void finish();

}  // namespace Terminal
