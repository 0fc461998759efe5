// The real terminal. Input is raw (no echo, no line editing) but keeps the
// terminal's signal keys: Ctrl-C, Ctrl-\ and Ctrl-Z act as the shell's user
// expects. Output is the screen model, sent as the change since the last flush
// with autowrap off, so writing the bottom-right cell never scrolls.
//
// Output goes through a descriptor of the program's own, opened non-blocking,
// so no write ever holds the program up: what a slow or frozen terminal has not
// taken yet waits in a buffer and goes out during the waits, and the next frame
// is rendered once it has gone. The shell's own descriptor keeps its modes.
//
// The signals live in platform/signals: the terminal tells them what to give
// back while it holds the terminal, and acts on a stop, a resume or a resize
// in its one wait, where the screen model can be used.
//
// Some terminals draw the glyphs of East Asian ambiguous width (the box lines,
// many accented letters) two cells wide, which would push the rest of a row
// out of place. Right after the first frame, a UTF-8 terminal is asked how
// wide it draws one (the width probe); the keyboard brings the answer, and a
// terminal that drew it two cells wide gets one-cell look-alikes for the rest
// of the run. A terminal that never answers keeps the usual glyphs.
#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "clock.h"
#include "screen.h"
#include "signals.h"
#include "terminal_output.h"
#include "write_out.h"

namespace {

// At the end, how long a terminal that takes no bytes at all is waited for
// before what it has not taken is dropped; a slow one that keeps taking them
// gets all of it.
constexpr long drain_patience_ns = 2 * second_ns;

// Where no non-blocking descriptor could be had, the most bytes written at
// once when poll says there is room, so that a write cannot block for long.
constexpr std::size_t blocking_piece = 512;

// How long after the width probe its answer is waited for: a later one is
// taken as a report the program never asked for, which changes nothing. At
// the end an answer still on its way is waited for until then, so that it
// does not reach the shell as typed text.
constexpr long probe_answer_patience_ns = second_ns;

struct TerminalState {
    bool started = false;      // between start and finish
    int input_fd = -1;
    int output_fd = -1;        // the program's own descriptor on the output
    bool output_blocks = false;  // no non-blocking descriptor could be had: write only when poll says so
    bool output_gone = false;  // the output failed for good: nothing more is rendered
    bool input_is_tty = false;
    termios saved{};           // input modes as found; changed only while the terminal is not held
    ShownTerminal shown;       // what the terminal shows, once pending has gone out
    std::string pending;       // rendered bytes the terminal has not taken yet
    std::size_t sent = 0;      // of pending
    bool probe_wanted = false;       // the width probe goes out with the first frame
    bool probe_outstanding = false;  // the probe went out, and its answer has not come
    long probe_sent_ns = 0;
};

TerminalState terminal;

// A duration in nanoseconds as a timespec.
timespec timespec_of(long ns) { return {ns / second_ns, ns % second_ns}; }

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
        if (outcome.error == EAGAIN) return false;
        if (outcome.error != 0) {
            terminal.output_gone = true;
            break;
        }
    }
    terminal.pending.clear();
    terminal.sent = 0;
    return true;
}

// Sends the pending bytes until the terminal has taken them all, or has taken
// nothing for the drain's patience.
void drain_output() {
    long last_progress = monotonic_ns();
    for (;;) {
        std::size_t before = terminal.sent;
        if (send_pending()) return;
        long now = monotonic_ns();
        if (terminal.sent != before) last_progress = now;
        if (now - last_progress > drain_patience_ns) {
            terminal.pending.clear();
            terminal.sent = 0;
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

// True while the width probe's answer is awaited: it went out, no answer has
// come, and its patience has not run out.
bool probe_answer_awaited() {
    return terminal.probe_outstanding && monotonic_ns() - terminal.probe_sent_ns <= probe_answer_patience_ns;
}

// Sends the width probe after the frame just rendered, once.
void probe_width() {
    terminal.probe_wanted = false;
    terminal.probe_outstanding = render_width_probe(terminal.shown, Screen::cells(), terminal.pending);
    terminal.probe_sent_ns = monotonic_ns();
}

// At the end: an answer to the width probe that has not come yet is waited
// for a moment, and read and dropped when it comes, so that the shell never
// gets it as typed text. What else was typed meanwhile goes with it; the run
// is over, and none of it was meant for the shell.
void drop_late_answer() {
    if (!probe_answer_awaited()) return;
    terminal.probe_outstanding = false;
    const long until = terminal.probe_sent_ns + probe_answer_patience_ns;
    char bytes[64];
    for (long left = until - monotonic_ns(); left > 0; left = until - monotonic_ns()) {
        pollfd input{terminal.input_fd, POLLIN, 0};
        const timespec timeout = timespec_of(left);
        if (ppoll(&input, 1, &timeout, nullptr) <= 0) return;
        ssize_t n = read(terminal.input_fd, bytes, sizeof bytes);
        if (n <= 0 || std::memchr(bytes, 'R', static_cast<std::size_t>(n)) != nullptr) return;
    }
}

// The output terminal's size, or 80x25 when it has none.
TerminalSize query_size() {
    winsize ws{};
    if (ioctl(terminal.output_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        return {ws.ws_row, ws.ws_col};
    return {screen_rows, screen_columns};
}

// Puts the input terminal in raw mode, keeping the signal keys. From the
// background this stops the program (SIGTTOU) until it is brought back, as
// for any program that takes the terminal over.
void enter_raw_mode() {
    if (!terminal.input_is_tty) return;
    termios raw = terminal.saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK | BRKINT);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_lflag |= ISIG;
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
    if (!terminal.output_gone) {
        render_changes(terminal.shown, Screen::cells(), terminal.pending);
        render_restore(terminal.shown.cells, terminal.shown.size, terminal.pending);
        drain_output();
    }
    Signals::release_terminal();
    if (terminal.input_is_tty) tcsetattr(terminal.input_fd, TCSANOW, &terminal.saved);
    terminal.shown.attribute = unknown_attribute;
}

// Stops like an ordinary job on Ctrl-Z, the terminal given back first. On
// resume the terminal is taken over again with the modes the shell has now;
// resumed in the background, taking it over stops the program again until it
// is in the foreground.
void stop_and_resume() {
    give_back();
    Signals::stop_as_job();
    if (terminal.input_is_tty) tcgetattr(terminal.input_fd, &terminal.saved);
    take_over();
}

// Acts on the job signals that came since the last look; true when there were any.
bool act_on_job_signals() {
    Signals::JobRequests requests = Signals::take_job_requests();
    if (requests.stop) stop_and_resume();
    if (requests.take_over) take_over();
    return requests.stop || requests.take_over;
}

}  // namespace

void Terminal::start(int input_fd, int output_fd, const Charset& charset) {
    if (terminal.started) return;
    terminal.shown.charset = charset;
    terminal.input_is_tty = isatty(input_fd) != 0 && tcgetattr(input_fd, &terminal.saved) == 0;
    terminal.input_fd = open_own_input(input_fd);
    terminal.output_fd = open_own_output(output_fd);
    terminal.probe_wanted = charset.utf8 && answers_come_back(terminal.input_fd, terminal.output_fd);
    Signals::start();
    terminal.started = true;
    take_over();
}

void Terminal::flush() {
    if (!terminal.started || terminal.output_gone) return;
    // The next frame is rendered only once the terminal has taken the last.
    if (!send_pending()) return;
    render_changes(terminal.shown, Screen::cells(), terminal.pending);
    if (terminal.probe_wanted) probe_width();
    if (terminal.pending.empty()) return;
    Signals::prepare_restore(terminal.shown.cells, terminal.shown.size);
    send_pending();
}

Terminal::WaitOutcome Terminal::wait_readable(int fd, long deadline_ns) {
    flush();
    for (;;) {
        pollfd waits[2];
        nfds_t count = 0;
        if (fd >= 0) waits[count++] = {fd, POLLIN, 0};
        const bool output_waits = terminal.started && !terminal.pending.empty();
        if (output_waits) waits[count++] = {terminal.output_fd, POLLOUT, 0};
        const long left = deadline_ns - monotonic_ns();
        const timespec timeout = timespec_of(left > 0 ? left : 0);
        const int ready = ppoll(waits, count, &timeout, terminal.started ? Signals::wait_mask() : nullptr);
        const int error = errno;
        // A handler may have run even when ppoll reports a descriptor ready, so look either way.
        if (terminal.started && act_on_job_signals()) {
            flush();
            return WaitOutcome::job_signal;
        }
        if (ready < 0 && error == EINTR) continue;
        if (ready < 0) return WaitOutcome::input_ready;  // the read finds out what is wrong
        if (output_waits && waits[count - 1].revents != 0) flush();
        if (fd >= 0 && waits[0].revents != 0) return WaitOutcome::input_ready;
        if (ready == 0 || left <= 0) return WaitOutcome::deadline_passed;
    }
}

int Terminal::input() { return terminal.input_fd; }

void Terminal::note_cursor_report(int row, int column) {
    if (!probe_answer_awaited() || row != width_probe_at.row) return;
    terminal.probe_outstanding = false;
    if (column != width_probe_at.column + 2) return;  // one cell on: drawn one cell wide
    terminal.shown.charset.wide_ambiguous = true;
    terminal.shown.repaint = true;
}

void Terminal::finish() {
    if (!terminal.started) return;
    // A run that ends before its first wait sends no probe at all.
    terminal.probe_wanted = false;
    if (probe_answer_awaited()) {
        flush();
        drop_late_answer();
    }
    give_back();
    terminal.started = false;
}
