// The one wait. Only here does the program sleep, and only here are the job
// signals let in (platform/signals), so a resume or a resize is acted on
// where the screen model can be used, and a stop once what must not reach the
// shell has been read. An idle wait is one ppoll: it asks for nothing else
// unless it found a descriptor ready.
#include "wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "clock.h"
#include "display.h"
#include "keyboard.h"
#include "raw_mode.h"
#include "signals.h"
#include "terminal.h"
#include "width_probe.h"

namespace {

// While the width probe is written but the kernel still holds it for a slow
// line, how often the wait looks whether it has gone out; no descriptor tells
// when a slow line has carried it.
constexpr long probe_look_ns = 50'000'000;

// How one ppoll loop ended.
enum class Outcome {
    input_ready,      // the input is readable (or at its end, or failing)
    deadline_passed,  // the time is up
    taken_over,       // a resume or a resize was acted on: the screen wants drawing anew
    stop_requested,   // a stop came: the caller reads what must not reach the shell, then stops
};

// A duration in nanoseconds as a timespec.
timespec timespec_of(long ns) { return {ns / second_ns, ns % second_ns}; }

// Waits until fd is readable (none for fd -1) or the monotonic clock reaches
// deadline_ns, sending what the terminal has not taken yet as it takes it.
Outcome wait_readable(int fd, long deadline_ns) {
    for (;;) {
        pollfd waits[2];
        nfds_t count = 0;
        if (fd >= 0) waits[count++] = {fd, POLLIN, 0};
        const int output = Display::waiting_output();
        if (output >= 0) waits[count++] = {output, POLLOUT, 0};
        const long now = monotonic_ns();
        const bool probe_held = output < 0 && WidthProbe::waits_to_go_out();
        const long until = probe_held ? std::min(deadline_ns, now + probe_look_ns) : deadline_ns;
        const timespec timeout = timespec_of(until > now ? until - now : 0);
        const int ready = ppoll(waits, count, &timeout, Signals::wait_mask());
        const int error = errno;
        const Signals::JobRequests requests = Signals::take_job_requests(ready > 0);
        if (requests.stop) return Outcome::stop_requested;
        if (requests.take_over) {
            Terminal::take_over();
            return Outcome::taken_over;
        }
        if (ready < 0 && error == EINTR) continue;
        if (ready < 0) return Outcome::input_ready;  // the read finds out what is wrong
        if (output >= 0 && waits[count - 1].revents != 0) Display::send_waiting();
        if (probe_held) Display::look_at_line();
        if (fd >= 0 && waits[0].revents != 0) return Outcome::input_ready;
        if (monotonic_ns() >= deadline_ns) return Outcome::deadline_passed;
    }
}

// True while the read must go on before the terminal is handed back: a paste
// is under way, or an answer to the width probe is awaited from a terminal
// that still takes output. until_ns is then when to look again.
bool more_to_drop(long& until_ns) {
    if (Keyboard::input_ended()) return false;
    until_ns = Keyboard::in_paste() ? Keyboard::settle_at_ns() : 0;
    if (WidthProbe::answer_awaited() && !Display::stalled()) {
        long answer_until = WidthProbe::answer_awaited_until_ns();
        if (answer_until == 0) answer_until = monotonic_ns() + probe_look_ns;
        until_ns = std::max(until_ns, answer_until);
    }
    return until_ns != 0;
}

// Settles what the keyboard holds once the time for it has come.
void settle_when_due(long settle_ns) {
    if (settle_ns != 0 && monotonic_ns() >= settle_ns) Keyboard::settle();
}

// Acts on a signal key typed; before one that ends the program, what the
// shell must not get is read.
void act_on_signal_key() {
    if (Keyboard::signal_key_ends_program()) Wait::drop_what_the_shell_must_not_get();
    Keyboard::act_on_signal_key();
}

}  // namespace

// While the keyboard holds what more may follow, the wait ends when it is to
// be settled, if that is sooner, and settles it then. A signal key typed is
// acted on before the wait goes on, wherever it was decoded.
void Wait::for_key_until(long deadline_ns) {
    while (Keyboard::key_waiting() == 0) {
        if (Keyboard::signal_key_typed()) {
            act_on_signal_key();
            continue;
        }
        const long settle_ns = Keyboard::settle_at_ns();
        const long until = settle_ns != 0 && settle_ns < deadline_ns ? settle_ns : deadline_ns;
        const Outcome outcome = wait_readable(Keyboard::input(), until);
        if (outcome == Outcome::stop_requested) {
            drop_what_the_shell_must_not_get();
            Terminal::stop_and_resume();
            Keyboard::take_signal_bytes(RawMode::signal_bytes());  // stty may have changed them
            return;
        }
        if (outcome == Outcome::taken_over) return;
        if (outcome == Outcome::input_ready) {
            Keyboard::read_input();
            continue;
        }
        settle_when_due(settle_ns);
        if (until == deadline_ns) return;
    }
}

void Wait::drop_what_the_shell_must_not_get() {
    Keyboard::drop_keys(true);
    for (long until = 0; more_to_drop(until);) {
        if (wait_readable(Keyboard::input(), until) == Outcome::input_ready)
            Keyboard::read_input();
        else
            settle_when_due(Keyboard::settle_at_ns());
    }
    Keyboard::drop_keys(false);
}
