// The keyboard target's clock and terminal. A wait looks at the descriptor
// without blocking: when it is readable (bytes, or its end) the wait ends at
// once, as the real one would; when it is not, nothing can come until the
// target writes more, so the clock jumps to the deadline.
#include "keyboard_stand_ins.h"

#include <poll.h>

#include <cstdlib>

#include "clock.h"
#include "terminal.h"

namespace {

// Far from zero, as the real clock is, so that "the last bytes came at 0"
// is no special moment.
constexpr long clock_start_ns = 1'000 * second_ns;

long now_ns = clock_start_ns;

}  // namespace

void stand_in_clock_reset() { now_ns = clock_start_ns; }

long monotonic_ns() { return now_ns; }

Terminal::WaitOutcome Terminal::wait_readable(int fd, long deadline_ns) {
    pollfd input{fd, POLLIN, 0};
    if (fd >= 0 && poll(&input, 1, 0) > 0) return WaitOutcome::input_ready;
    if (deadline_ns > now_ns) now_ns = deadline_ns;
    return WaitOutcome::deadline_passed;
}

void Terminal::flush() {}

SignalBytes Terminal::signal_bytes() { return {}; }

bool Terminal::output_stalled() { return false; }

// No stop ever comes to the stand-in's wait.
void Terminal::stop_and_resume() { std::abort(); }
