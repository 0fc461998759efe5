// The real terminal. Input is raw: no echo, no line editing, and the signal
// keys read as bytes too, so that a Ctrl-C inside a paste is pasted text; the
// keyboard acts on them as the terminal would when they are typed. Output is
// the screen model, sent as the change since the last flush
// with autowrap off, so writing the bottom-right cell never scrolls.
//
// Output goes through a descriptor of the program's own, opened non-blocking,
// so no write ever holds the program up: what a slow or frozen terminal has not
// taken yet waits in a buffer and goes out during the waits, and the next frame
// is rendered once it has gone. The shell's own descriptor keeps its modes.
//
// The signals live in platform/signals: the terminal tells them what to give
// back while it holds the terminal, and acts on a resume or a resize in its one
// wait, where the screen model can be used; a stop it leaves to its caller,
// which reads what must not reach the shell first.
//
// The width probe (platform/width_probe) goes out after the first frame; the
// terminal tells it when its bytes have gone out, counting those the kernel
// still holds for a slow line as not gone, and draws the screen with the
// look-alikes once the probe has found a terminal that needs them.
#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "clock.h"
#include "screen.h"
#include "signals.h"
#include "terminal_output.h"
#include "width_probe.h"
#include "write_out.h"

namespace {

// How long a terminal that takes no bytes at all is waited for before what it
// has not taken is dropped at the end, counted from when it last took any or
// was last given any after taking all; a slow one that keeps taking them gets
// all of it.
constexpr long drain_patience_ns = 2 * second_ns;

// While the width probe is written but the kernel still holds it for a slow
// line, how often the wait looks whether it has gone out.
constexpr long probe_look_ns = 50'000'000;

// Where no non-blocking descriptor could be had, the most bytes written at
// once when poll says there is room, so that a write cannot block for long.
constexpr std::size_t blocking_piece = 512;

struct TerminalState {
    bool started = false;      // between start and finish
    int input_fd = -1;
    int output_fd = -1;        // the program's own descriptor on the output
    bool output_blocks = false;  // no non-blocking descriptor could be had: write only when poll says so
    bool output_gone = false;  // the output failed for good: nothing more is rendered
    bool input_is_tty = false;
    termios saved{};           // input modes as found; changed only while the terminal is not held
    bool output_is_tty = false;
    ShownTerminal shown;       // what the terminal shows, once pending has gone out
    std::string pending;       // rendered bytes the terminal has not taken yet
    std::size_t sent = 0;      // of pending
    long long written = 0;     // bytes written in all, pending's sent ones included
    long long taken = 0;       // of those, the ones the kernel no longer holds for the terminal
    long progress_ns = 0;      // when the terminal last took bytes, or was given some after taking all
};

TerminalState terminal;

// A duration in nanoseconds as a timespec.
timespec timespec_of(long ns) { return {ns / second_ns, ns % second_ns}; }

// The bytes written that the kernel still holds for the terminal: on a serial
// line, those the line has not carried yet.
long long held_by_kernel() {
    int held = 0;
    if (!terminal.output_is_tty || ioctl(terminal.output_fd, TIOCOUTQ, &held) != 0 || held < 0) return 0;
    return held;
}

// Notes how many bytes the terminal has taken, for the probe and for the
// patience of the drain.
void note_taken() {
    const long long taken = terminal.written - held_by_kernel();
    if (taken > terminal.taken) terminal.progress_ns = monotonic_ns();
    terminal.taken = taken;
    WidthProbe::note_output_taken(taken);
}

// True when bytes are waiting for the terminal and it has taken none for the
// drain's patience.
bool output_stalled() {
    const bool waiting = !terminal.pending.empty() || terminal.taken < terminal.written;
    return waiting && monotonic_ns() - terminal.progress_ns > drain_patience_ns;
}

// Sends as much of the pending bytes as the output takes now. True when all
// have gone (or the output failed for good and they were dropped).
bool send_pending() {
    while (terminal.sent < terminal.pending.size()) {
        std::size_t count = terminal.pending.size() - terminal.sent;
        if (terminal.output_blocks) {
            pollfd out{terminal.output_fd, POLLOUT, 0};
            if (poll(&out, 1, 0) <= 0) return false;
            if (count > blocking_piece) count = blocking_piece;
        }
        WriteOutcome outcome = write_out(terminal.output_fd, terminal.pending.data() + terminal.sent, count);
        terminal.sent += outcome.written;
        terminal.written += static_cast<long long>(outcome.written);
        note_taken();
        if (outcome.error == EAGAIN) return false;
        if (outcome.error != 0) {
            terminal.output_gone = true;
            WidthProbe::note_output_dropped();
            break;
        }
    }
    terminal.pending.clear();
    terminal.sent = 0;
    return true;
}

// Sends the pending bytes until the terminal has taken them all, or has taken
// nothing for the drain's patience, counted over the waits before too.
void drain_output() {
    for (;;) {
        if (send_pending()) return;
        if (output_stalled()) {
            terminal.pending.clear();
            terminal.sent = 0;
            WidthProbe::note_output_dropped();
            return;
        }
        pollfd out{terminal.output_fd, POLLOUT, 0};
        poll(&out, 1, 100);
    }
}

// A descriptor of the program's own on the same file as fd, non-blocking, so
// that the shell's descriptor keeps its modes; -1 when it cannot be opened
// (no /proc, or a socket).
int open_own_nonblocking(int fd, int access, const struct stat& info) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    int own = open(path, access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat own_info {};
    if (own >= 0 && fstat(own, &own_info) == 0 && own_info.st_dev == info.st_dev && own_info.st_ino == info.st_ino)
        return own;
    if (own >= 0) close(own);
    return -1;
}

// The descriptor the output is written on: one of the program's own. A
// regular file never holds a write up; for anything else that cannot be
// reopened, writes wait for poll to say there is room.
int open_own_output(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISREG(info.st_mode)) return fd;
    int own = open_own_nonblocking(fd, O_WRONLY, info);
    if (own >= 0) return own;
    terminal.output_blocks = true;
    return fd;
}

// The descriptor keys are read from: on a terminal, one of the program's own.
// A terminal flushes what was typed when Ctrl-Z or Ctrl-C comes, which may be
// after poll said there were bytes: a blocking read would then wait for the
// next key, with the stop waiting behind it. A pipe or a file flushes nothing
// and is read as it is (a file's position is the shell's too).
int open_own_input(int fd) {
    struct stat info {};
    if (!terminal.input_is_tty || fstat(fd, &info) != 0) return fd;
    int own = open_own_nonblocking(fd, O_RDONLY, info);
    return own >= 0 ? own : fd;
}

// True when the input is the terminal the output goes to, so that what the
// terminal answers comes back as input.
bool answers_come_back(int input_fd, int output_fd) {
    struct stat input {};
    struct stat output {};
    return terminal.input_is_tty && fstat(input_fd, &input) == 0 && fstat(output_fd, &output) == 0 &&
           S_ISCHR(output.st_mode) && input.st_rdev == output.st_rdev;
}

// Lets the width probe's finding show: once it has found a terminal that
// draws ambiguous glyphs two cells wide, the screen is repainted with the
// look-alikes.
void follow_width_probe() {
    if (!WidthProbe::found_wide() || terminal.shown.charset.wide_ambiguous) return;
    terminal.shown.charset.wide_ambiguous = true;
    terminal.shown.repaint = true;
}

// The output terminal's size, or 80x25 when it has none.
TerminalSize query_size() {
    winsize ws{};
    if (ioctl(terminal.output_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        return {ws.ws_row, ws.ws_col};
    return {screen_rows, screen_columns};
}

// Puts the input terminal in raw mode, the signal keys read as bytes. From
// the background this stops the program (SIGTTOU) until it is brought back,
// as for any program that takes the terminal over.
void enter_raw_mode() {
    if (!terminal.input_is_tty) return;
    termios raw = terminal.saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK | BRKINT);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(terminal.input_fd, TCSANOW, &raw);
}

// Takes the terminal over after the start, a resume or a resize: its size, raw
// input, and a repaint of everything.
void take_over() {
    terminal.shown.size = query_size();
    terminal.shown.repaint = true;
    enter_raw_mode();
    Signals::prepare_restore(terminal.shown.cells, terminal.shown.size);
    Signals::hold_terminal(terminal.input_fd, terminal.output_fd, terminal.input_is_tty ? &terminal.saved : nullptr);
}

// Gives the terminal back as the shell left it, with the screen contents kept
// and the cursor on a line of its own below them. The last frame and the
// restore go out in one drain, so a terminal that takes nothing holds the
// program up for the drain's patience once.
void give_back() {
    follow_width_probe();
    if (!terminal.output_gone) {
        render_changes(terminal.shown, Screen::cells(), terminal.pending);
        render_restore(terminal.shown.cells, terminal.shown.size, terminal.pending);
        drain_output();
    }
    Signals::release_terminal();
    if (terminal.input_is_tty) tcsetattr(terminal.input_fd, TCSANOW, &terminal.saved);
    terminal.shown.attribute = unknown_attribute;
}

// Acts on a resume or a resize that came since the last look; true when
// there was one. A stop is the caller's to act on.
bool take_job_requests(bool& stop) {
    Signals::JobRequests requests = Signals::take_job_requests();
    stop = requests.stop;
    if (requests.take_over) take_over();
    return requests.take_over;
}

}  // namespace

void Terminal::start(int input_fd, int output_fd, const Charset& charset) {
    if (terminal.started) return;
    terminal.shown.charset = charset;
    terminal.input_is_tty = isatty(input_fd) != 0 && tcgetattr(input_fd, &terminal.saved) == 0;
    terminal.output_is_tty = isatty(output_fd) != 0;
    terminal.input_fd = open_own_input(input_fd);
    terminal.output_fd = open_own_output(output_fd);
    WidthProbe::start(charset.utf8 && answers_come_back(terminal.input_fd, terminal.output_fd));
    Signals::start();
    terminal.started = true;
    take_over();
}

void Terminal::flush() {
    if (!terminal.started || terminal.output_gone) return;
    // The next frame is rendered only once the terminal has taken the last.
    if (!send_pending()) return;
    follow_width_probe();
    render_changes(terminal.shown, Screen::cells(), terminal.pending);
    WidthProbe::append(terminal.shown, Screen::cells(), terminal.pending, terminal.written);
    if (terminal.pending.empty()) return;
    terminal.progress_ns = monotonic_ns();  // all was taken: the terminal's patience starts now
    Signals::prepare_restore(terminal.shown.cells, terminal.shown.size);
    send_pending();
}

// The wait looks at the kernel's queue now and then while it holds the
// width probe, since no descriptor tells when a slow line has carried it.
Terminal::WaitOutcome Terminal::wait_readable(int fd, long deadline_ns) {
    flush();
    for (;;) {
        pollfd waits[2];
        nfds_t count = 0;
        if (fd >= 0) waits[count++] = {fd, POLLIN, 0};
        const bool output_waits = terminal.started && !terminal.pending.empty();
        if (output_waits) waits[count++] = {terminal.output_fd, POLLOUT, 0};
        const long now = monotonic_ns();
        const bool probe_held = terminal.started && !output_waits && WidthProbe::waits_to_go_out();
        const long until = probe_held && now + probe_look_ns < deadline_ns ? now + probe_look_ns : deadline_ns;
        const timespec timeout = timespec_of(until > now ? until - now : 0);
        const int ready = ppoll(waits, count, &timeout, terminal.started ? Signals::wait_mask() : nullptr);
        const int error = errno;
        // A handler may have run even when ppoll reports a descriptor ready, so look either way.
        bool stop = false;
        if (terminal.started && take_job_requests(stop)) flush();
        if (stop) return WaitOutcome::stop_requested;
        if (terminal.started && terminal.shown.repaint) return WaitOutcome::job_signal;
        if (ready < 0 && error == EINTR) continue;
        if (ready < 0) return WaitOutcome::input_ready;  // the read finds out what is wrong
        if (output_waits && waits[count - 1].revents != 0) flush();
        if (probe_held) note_taken();
        if (fd >= 0 && waits[0].revents != 0) return WaitOutcome::input_ready;
        if (monotonic_ns() >= deadline_ns) return WaitOutcome::deadline_passed;
    }
}

int Terminal::input() { return terminal.input_fd; }

SignalBytes Terminal::signal_bytes() {
    SignalBytes bytes;
    if (!terminal.started || !terminal.input_is_tty || (terminal.saved.c_lflag & ISIG) == 0) return bytes;
    auto byte_of = [](cc_t c) { return c == _POSIX_VDISABLE ? -1 : static_cast<int>(c); };
    bytes.interrupt = byte_of(terminal.saved.c_cc[VINTR]);
    bytes.quit = byte_of(terminal.saved.c_cc[VQUIT]);
    bytes.suspend = byte_of(terminal.saved.c_cc[VSUSP]);
    return bytes;
}

bool Terminal::output_stalled() { return terminal.started && ::output_stalled(); }

void Terminal::stop_and_resume() {
    if (!terminal.started) return;
    give_back();
    Signals::stop_as_job();
    if (terminal.input_is_tty) tcgetattr(terminal.input_fd, &terminal.saved);
    take_over();
}

void Terminal::finish() {
    if (!terminal.started) return;
    give_back();
    terminal.started = false;
}
