// The keyboard target's clock, and the terminal its waits stand on. A wait
// looks at the descriptor without blocking: when it is readable (bytes, or its
// end) the wait ends at once, as the real one would; when it is not, nothing
// can come until the target writes more, so the clock jumps to the deadline.
#include "keyboard_stand_ins.h"

#include <poll.h>

#include <cerrno>
#include <cstdlib>

#include "clock.h"
#include "display.h"
#include "poll_wait.h"
#include "raw_mode.h"
#include "terminal.h"

namespace {

// Far from zero, as the real clock is, so that "the last bytes came at 0"
// is no special moment.
constexpr long clock_start_ns = 1'000 * second_ns;

long now_ns = clock_start_ns;

}  // namespace

void stand_in_clock_reset() { now_ns = clock_start_ns; }

long monotonic_ns() { return now_ns; }

PollWait::Outcome PollWait::until_readable(int fd, long deadline_ns) {
    pollfd input{fd, POLLIN, 0};
    // A signal (libFuzzer's timer) can cut even a poll that does not wait
    // short: look again, or a readable end of file would pass for silence.
    int ready;
    do ready = fd >= 0 ? poll(&input, 1, 0) : 0;
    while (ready < 0 && errno == EINTR);
    if (ready > 0) return Outcome::input_ready;
    if (deadline_ns > now_ns) now_ns = deadline_ns;
    return Outcome::deadline_passed;
}

bool Display::stalled() { return false; }

SignalBytes RawMode::signal_bytes() { return {}; }

// No stop ever comes to the stand-in's wait.
void Terminal::stop_and_resume() { std::abort(); }
