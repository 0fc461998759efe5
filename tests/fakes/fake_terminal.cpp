// The terminal's wait of the stand-ins, where the countdown sleeps once the
// input has ended: with no descriptor to wait on, each wait is a sleep that
// moves the clock on, as a wait of a second does (by the next tick step while
// there are steps left), or by the seconds set for it.
#include "fakes.h"
#include "terminal.h"

namespace {
long sleep_seconds = 1;
long sleeps = 0;
}  // namespace

void fake_terminal_sleep_seconds(long seconds) {
    sleep_seconds = seconds;
    sleeps = 0;
}

long fake_terminal_sleeps() { return sleeps; }

// The front end waits here on no descriptor: its waits for keys are the keyboard's.
Terminal::WaitOutcome Terminal::wait_readable(int, long) {
    ++sleeps;
    fake_clock_tick(sleep_seconds);
    return WaitOutcome::deadline_passed;
}
