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
// Two kinds of signal are handled. Those that end the program end it at once,
// wherever it is: their handler restores the terminal with bytes prepared after
// each flush (all it does is async-signal-safe) and dies by the signal. Those
// that stop, resume or resize it are blocked except inside the one wait
// (ppoll), where the screen model can be used: the terminal is given back
// before the program stops and taken over again when it resumes.
#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "clock.h"
#include "screen.h"
#include "terminal_output.h"

namespace {

// Signals whose default action ends the process: the terminal is restored
// before the program ends by them. The real-time signals are added at start.
constexpr int ending_signals[] = {
    SIGINT, SIGQUIT, SIGTERM, SIGHUP,  SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM, SIGPROF, SIGXCPU,
    SIGPOLL, SIGSTKFLT, SIGPWR, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// Signals acted on inside the wait; blocked everywhere else.
constexpr int job_signals[] = {SIGTSTP, SIGCONT, SIGWINCH};

constexpr long second_ns = 1'000'000'000;

// At the end, how long a terminal that takes no bytes at all is waited for
// before what it has not taken is dropped; a slow one that keeps taking them
// gets all of it.
constexpr long drain_patience_ns = 2 * second_ns;

struct TerminalState {
    bool started = false;      // between start and finish
    int input_fd = -1;
    int output_fd = -1;        // the program's own descriptor on the output
    bool output_blocks = false;  // no non-blocking descriptor could be had: write only when poll says so
    bool output_gone = false;  // the output failed for good: nothing more is rendered
    bool input_is_tty = false;
    termios saved{};           // input modes as found; changed only while the terminal is not held
    sigset_t wait_mask{};      // the signal mask while waiting: the job signals open
    ScreenCells shown{};       // what the terminal shows, once pending has gone out
    bool repaint = true;       // what the terminal shows is unknown
    int attribute = unknown_attribute;  // the colours the terminal has in effect
    TerminalSize size{screen_rows, screen_columns};
    std::string pending;       // rendered bytes the terminal has not taken yet
    std::size_t sent = 0;      // of pending
    Charset charset{};         // how cells go out
};

TerminalState terminal;

// The restore that an ending signal's handler writes: two buffers, so that one
// is always whole while the other is prepared.
struct RestoreBytes {
    char bytes[2][restore_bytes_room];
    volatile sig_atomic_t current;
};

RestoreBytes restore{{"\x18\x1b[0m\x1b[?7h\x1b[?25h", ""}, 0};

// Set while the program has the terminal in its own modes.
volatile sig_atomic_t terminal_held = 0;

volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t repaint_requested = 0;

// A duration in nanoseconds as a timespec.
timespec timespec_of(long ns) { return {ns / second_ns, ns % second_ns}; }

// True unless another process group has the terminal in the foreground; a
// terminal that is not the controlling one has no foreground to lose.
bool terminal_is_ours() {
    if (!terminal.input_is_tty) return true;
    pid_t group = tcgetpgrp(terminal.input_fd);
    return group < 0 || group == getpgrp();
}

// Writes the bytes from a signal handler. A terminal that is busy taking a
// flood of output is given a moment; one that takes nothing for a second
// loses them, so that the program still ends.
void write_from_handler(const char* bytes, std::size_t length) {
    int waits = 0;
    while (length > 0) {
        ssize_t n = write(terminal.output_fd, bytes, length);
        if (n > 0) {
            bytes += n;
            length -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waits++ < 20) {
            pollfd out{terminal.output_fd, POLLOUT, 0};
            poll(&out, 1, 50);
        } else {
            return;
        }
    }
}

// The handler of the ending signals: gives the terminal back and dies by the
// signal. SA_RESETHAND has put the default action back and SA_NODEFER lets
// the raised signal in at once.
void end_by_signal(int signal_number) {
    if (terminal_held != 0 && terminal_is_ours()) {
        const char* bytes = restore.bytes[restore.current];
        write_from_handler(bytes, std::strlen(bytes));
        if (terminal.input_is_tty) tcsetattr(terminal.input_fd, TCSANOW, &terminal.saved);
    }
    raise(signal_number);
}

// The handler of the job signals: notes them for the wait to act on.
void note_signal(int signal_number) {
    if (signal_number == SIGTSTP)
        stop_requested = 1;
    else
        repaint_requested = 1;
}

// Prepares the restore for the handler from what the terminal shows.
void prepare_restore() {
    int next = 1 - restore.current;
    render_restore_bytes(terminal.shown, terminal.size, restore.bytes[next], sizeof restore.bytes[next]);
    restore.current = next;
}

// Sends as much of the pending bytes as the output takes now. True when all
// have gone (or the output failed for good and they were dropped).
bool send_pending() {
    while (terminal.sent < terminal.pending.size()) {
        std::size_t count = terminal.pending.size() - terminal.sent;
        if (terminal.output_blocks) {
            pollfd out{terminal.output_fd, POLLOUT, 0};
            if (poll(&out, 1, 0) <= 0) return false;
            if (count > 512) count = 512;
        }
        ssize_t n = ::write(terminal.output_fd, terminal.pending.data() + terminal.sent, count);
        if (n > 0) {
            terminal.sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return false;
        } else {
            terminal.output_gone = true;
            break;
        }
    }
    terminal.pending.clear();
    terminal.sent = 0;
    return true;
}

// Sends the pending bytes, and the end of the whole screen after them, until
// the terminal has taken everything or has taken nothing for a while.
void drain_output() {
    long last_progress = monotonic_ns();
    for (;;) {
        std::size_t before = terminal.sent;
        Terminal::flush();
        if (terminal.pending.empty() || terminal.output_gone) return;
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

// A descriptor of the program's own on the output's file, non-blocking, so
// that the shell's descriptor keeps its modes. A regular file never holds a
// write up; for anything else that cannot be reopened (a socket), writes wait
// for poll to say there is room.
int open_own_output(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISREG(info.st_mode)) return fd;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    int own = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat own_info {};
    if (own >= 0 && fstat(own, &own_info) == 0 && own_info.st_dev == info.st_dev && own_info.st_ino == info.st_ino)
        return own;
    if (own >= 0) close(own);
    terminal.output_blocks = true;
    return fd;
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

// Installs the handler of an ending signal, unless the caller had it ignored
// (nohup, a script's trap), in which case it stays ignored.
void handle_ending_signal(int signal_number) {
    struct sigaction inherited {};
    if (sigaction(signal_number, nullptr, &inherited) != 0 || inherited.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = end_by_signal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Notes the job signal for the wait, unless the caller had it ignored.
void catch_job_signal(int signal_number) {
    struct sigaction inherited {};
    if (sigaction(signal_number, nullptr, &inherited) != 0 || inherited.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Installs every handler. The job signals are blocked outside the wait. A
// write past the file-size limit fails with its error instead of killing the
// program, so it is reported like any failed write.
void handle_signals() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int s : job_signals) sigaddset(&blocked, s);
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &blocked, &previous);
    terminal.wait_mask = previous;
    for (int s : job_signals) sigdelset(&terminal.wait_mask, s);
    for (int s : job_signals) catch_job_signal(s);
    for (int s : ending_signals) handle_ending_signal(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) handle_ending_signal(s);
    signal(SIGXFSZ, SIG_IGN);
}

// Takes the terminal over after the start, a resume or a resize: its size, raw
// input, and a repaint of everything.
void take_over() {
    terminal.size = query_size();
    enter_raw_mode();
    terminal.repaint = true;
    terminal_held = 1;
}

// Gives the terminal back as the shell left it, with the screen contents kept
// and the cursor on a line of its own below them.
void give_back() {
    drain_output();
    std::string bytes;
    render_restore(terminal.shown, terminal.size, bytes);
    terminal.pending = bytes;
    terminal.sent = 0;
    drain_output();
    terminal_held = 0;
    if (terminal.input_is_tty) tcsetattr(terminal.input_fd, TCSANOW, &terminal.saved);
    terminal.attribute = unknown_attribute;
}

// Stops like an ordinary job on Ctrl-Z, the terminal given back first. On
// resume the terminal is taken over again with the modes the shell has now;
// resumed in the background, taking it over stops the program again until it
// is in the foreground. A stop the kernel discards (an orphaned process group)
// returns at once, and the run carries on.
void stop_and_resume() {
    give_back();
    signal(SIGTSTP, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(SIGTSTP);
    sigprocmask(SIG_BLOCK, &only, nullptr);
    catch_job_signal(SIGTSTP);
    if (terminal.input_is_tty) tcgetattr(terminal.input_fd, &terminal.saved);
    take_over();
}

// Lets in a job signal that is waiting. A ppoll that finds a descriptor ready
// returns with the old mask back and a pending signal still blocked, so with
// input that never pauses a stop would otherwise wait for ever.
void let_in_pending_signals() {
    sigset_t pending;
    if (sigpending(&pending) != 0) return;
    for (int s : job_signals) {
        if (sigismember(&pending, s) == 1) {
            timespec none{0, 0};
            ppoll(nullptr, 0, &none, &terminal.wait_mask);
            return;
        }
    }
}

// Acts on the job signals noted since the last look.
void act_on_signals() {
    if (stop_requested != 0) {
        stop_requested = 0;
        stop_and_resume();
    }
    if (repaint_requested != 0) {
        repaint_requested = 0;
        take_over();
    }
}

}  // namespace

void Terminal::start(int input_fd, int output_fd, const Charset& charset) {
    if (terminal.started) return;
    terminal.charset = charset;
    terminal.input_fd = input_fd;
    terminal.input_is_tty = isatty(input_fd) != 0 && tcgetattr(input_fd, &terminal.saved) == 0;
    terminal.output_fd = open_own_output(output_fd);
    handle_signals();
    terminal.started = true;
    take_over();
}

void Terminal::flush() {
    if (!terminal.started || terminal.output_gone) return;
    // The next frame is rendered only once the terminal has taken the last.
    if (!send_pending()) return;
    const ScreenCells& now = Screen::cells();
    render_changes(terminal.shown, now, terminal.repaint, terminal.size, terminal.charset, terminal.attribute,
                   terminal.pending);
    terminal.shown = now;
    terminal.repaint = false;
    if (terminal.pending.empty()) return;
    prepare_restore();
    send_pending();
}

int Terminal::wait_readable(int fd, long timeout_ns) {
    flush();
    const long deadline = monotonic_ns() + (timeout_ns > 0 ? timeout_ns : 0);
    for (;;) {
        pollfd waits[2];
        nfds_t count = 0;
        if (fd >= 0) waits[count++] = {fd, POLLIN, 0};
        const bool output_waits = terminal.started && !terminal.pending.empty();
        if (output_waits) waits[count++] = {terminal.output_fd, POLLOUT, 0};
        long left = deadline - monotonic_ns();
        timespec timeout = timespec_of(left > 0 ? left : 0);
        int ready = ppoll(waits, count, &timeout, terminal.started ? &terminal.wait_mask : nullptr);
        int error = errno;
        if (ready > 0 && terminal.started) let_in_pending_signals();
        // A handler may have run even when ppoll reports input, so look at the flags either way.
        if (stop_requested != 0 || repaint_requested != 0) {
            act_on_signals();
            flush();
            return -1;
        }
        if (ready < 0) {
            if (error == EINTR) return -1;
            return 1;  // the read finds out what is wrong
        }
        if (output_waits && waits[count - 1].revents != 0) flush();
        if (fd >= 0 && waits[0].revents != 0) return 1;
        if (ready == 0 || left <= 0) return 0;
    }
}

void Terminal::finish() {
    if (!terminal.started) return;
    give_back();
    terminal.started = false;
}
