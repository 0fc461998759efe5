// The signals that end, stop, resume or resize the program. The terminal
// tells this module what to give back while it holds the terminal; the one
// wait (platform/wait) acts on the job signals.
#pragma once

#include <signal.h>
#include <termios.h>

#include "terminal_output.h"

namespace Signals {

// Installs the handlers, except for a signal the caller had ignored (nohup, a
// script's trap), which stays ignored. A signal whose default ends the
// process ends it at once, wherever the program is, the terminal given back
// first. A stop, a resume or a resize is only noted, and is blocked from now
// on except while waiting with wait_mask. A write past the file-size limit
// fails with its error instead of ending the program.
void start();

// From now on an ending signal gives the terminal back before the program
// dies: the input modes are put back on input_fd (none when modes is
// nullptr: the input is no terminal), then the restore bytes go to output_fd.
void hold_terminal(int input_fd, int output_fd, const termios* modes);

// From now on an ending signal leaves the terminal alone.
void release_terminal();

// Prepares the restore bytes that an ending signal writes from what the
// terminal shows; called whenever that changes.
void prepare_restore(const ScreenCells& shown, TerminalSize size);

// The signal mask to wait with: the job signals let in; nullptr before start.
const sigset_t* wait_mask();

// What the job signals asked for since the last call.
struct JobRequests {
    bool stop;       // Ctrl-Z: stop as a job
    bool take_over;  // resumed or resized: take the terminal over again
};

// Returns what the job signals asked for since the last call, and forgets
// it. After a wait that found a descriptor ready (ready_found), a job signal
// may still be pending, blocked: it is let in first.
JobRequests take_job_requests(bool ready_found);

// Stops the program as a job does on Ctrl-Z, and returns once it is resumed;
// at once when the kernel discards the stop (an orphaned process group). The
// resume and a resize during the stop are taken here, so that no wait acts
// on them again: the caller takes the terminal over afresh.
void stop_as_job();

}  // namespace Signals
