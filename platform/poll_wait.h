// The one ppoll of the run: on a descriptor to read, the display's output
// while a frame has not all gone out, and the job signals, which are let in
// only here. What the terminal has not taken is sent as it takes it, and a
// resume or a resize takes the terminal over again.
#pragma once

namespace PollWait {

// While the width probe is on its way to the terminal, how often a wait looks
// whether it has gone out: no descriptor tells when a slow line has carried
// it, and until then no time for the answer is known.
constexpr long probe_look_ns = 50'000'000;

// How a wait ended.
enum class Outcome {
    input_ready,      // the descriptor waited on is readable (or at its end, or failing)
    deadline_passed,  // the time is up
    taken_over,       // a resume or a resize took the terminal over: the screen wants drawing anew
    stop_requested,   // a stop came: the caller reads what must not reach the shell, then stops
};

// Waits until fd is readable (none for fd -1) or the monotonic clock reaches
// deadline_ns, or a job signal comes. The caller presents the screen first.
Outcome until_readable(int fd, long deadline_ns);

}  // namespace PollWait
