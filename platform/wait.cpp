// The waits. The keyboard reads only when the ppoll has found input, and
// settles what it holds when the time for it has come; a signal key typed is
// acted on before the wait goes on, and a stop once what must not reach the
// shell has been read.
#include "wait.h"

#include <algorithm>

#include "clock.h"
#include "display.h"
#include "keyboard.h"
#include "poll_wait.h"
#include "raw_mode.h"
#include "terminal.h"
#include "width_probe.h"

namespace {

// True while the read must go on before the terminal is handed back: a paste
// is under way, or an answer to the width probe is awaited from a terminal
// that still takes output. until_ns is then when to look again.
bool more_to_drop(long& until_ns) {
    if (Keyboard::input_ended()) return false;
    until_ns = Keyboard::in_paste() ? Keyboard::settle_at_ns() : 0;
    if (WidthProbe::answer_awaited() && !Display::stalled()) {
        long answer_until = WidthProbe::answer_awaited_until_ns();
        if (answer_until == 0) answer_until = monotonic_ns() + PollWait::probe_look_ns;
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

// Stops as a job once what the shell must not get has been read, and takes
// the terminal's signal keys anew on the resume: stty may have changed them.
void stop_and_resume() {
    Wait::drop_what_the_shell_must_not_get();
    Terminal::stop_and_resume();
    Keyboard::take_signal_bytes(RawMode::signal_bytes());
}

}  // namespace

// While the keyboard holds what more may follow, the wait ends when it is to
// be settled, if that is sooner, and settles it then.
void Wait::for_key_until(long deadline_ns) {
    while (Keyboard::key_waiting() == 0) {
        if (Keyboard::signal_key_typed()) {
            act_on_signal_key();
            continue;
        }
        const long settle_ns = Keyboard::settle_at_ns();
        const long until = settle_ns != 0 && settle_ns < deadline_ns ? settle_ns : deadline_ns;
        const PollWait::Outcome outcome = PollWait::until_readable(Keyboard::input(), until);
        if (outcome == PollWait::Outcome::stop_requested) {
            stop_and_resume();
            return;
        }
        if (outcome == PollWait::Outcome::taken_over) return;
        if (outcome == PollWait::Outcome::input_ready) {
            Keyboard::read_input();
            continue;
        }
        settle_when_due(settle_ns);
        if (until == deadline_ns) return;
    }
}

void Wait::sleep_until(long deadline_ns) {
    if (PollWait::until_readable(-1, deadline_ns) == PollWait::Outcome::stop_requested) stop_and_resume();
}

void Wait::drop_what_the_shell_must_not_get() {
    Keyboard::drop_keys(true);
    for (long until = 0; more_to_drop(until);) {
        if (PollWait::until_readable(Keyboard::input(), until) == PollWait::Outcome::input_ready)
            Keyboard::read_input();
        else
            settle_when_due(Keyboard::settle_at_ns());
    }
    Keyboard::drop_keys(false);
}
