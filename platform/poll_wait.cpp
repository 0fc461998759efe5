// The one ppoll. An idle wait is this one system call: it asks for pending
// signals only when it found a descriptor ready, and looks at how far a slow
// line has carried the output only while the width probe waits on it.
#include "poll_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "clock.h"
#include "display.h"
#include "signals.h"
#include "terminal.h"
#include "width_probe.h"

namespace {

// A duration in nanoseconds as a timespec.
timespec timespec_of(long ns) { return {ns / second_ns, ns % second_ns}; }

}  // namespace

PollWait::Outcome PollWait::until_readable(int fd, long deadline_ns) {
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
