// The real terminal. Input is raw (no echo, no line editing) but keeps the
// terminal's signal keys: Ctrl-C, Ctrl-\ and Ctrl-Z act as the shell's user
// expects. Output is the screen model, sent as the change since the last flush
// with autowrap off, so writing the bottom-right cell never scrolls.
//
// The signals that end, stop or resize the program are blocked except inside
// the one wait (ppoll), and are acted on there: the terminal is given back
// before the program stops or dies, and taken over again when it resumes.
#include "terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "screen.h"
#include "terminal_output.h"

namespace {

// The signals that end the program; SIGPIPE comes when the terminal's reader is gone.
constexpr int fatal_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int handled_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGCONT, SIGWINCH};

struct TerminalState {
    bool started = false;      // between start and finish
    bool input_is_tty = false;
    termios saved{};           // input modes as found
    sigset_t wait_mask{};      // the signal mask while waiting: the handled signals open
    ScreenCells shown{};       // what the terminal shows
    bool repaint = true;       // what the terminal shows is unknown
    int attribute = unknown_attribute;  // the colours the terminal has in effect
    TerminalSize size{screen_rows, screen_columns};
    std::string out;           // bytes of one flush, kept to avoid reallocating
};

TerminalState terminal;

volatile sig_atomic_t fatal_signal = 0;
volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t repaint_requested = 0;

void note_signal(int signal_number) {
    if (signal_number == SIGTSTP)
        stop_requested = 1;
    else if (signal_number == SIGCONT || signal_number == SIGWINCH)
        repaint_requested = 1;
    else
        fatal_signal = signal_number;
}

// Writes all of text to stdout; gives up quietly when the terminal is gone.
void write_all(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            poll(&out, 1, 100);
        } else {
            return;
        }
    }
}

TerminalSize query_size() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        return {ws.ws_row, ws.ws_col};
    return {screen_rows, screen_columns};
}

void enter_raw_mode() {
    if (!terminal.input_is_tty) return;
    termios raw = terminal.saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK | BRKINT);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_lflag |= ISIG;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

// Notes the signal for the wait to act on.
void catch_signal(int signal_number) {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Starts catching the handled signals; outside the wait they stay blocked. A
// signal the parent set to be ignored (as nohup does) stays ignored.
void catch_signals() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int s : handled_signals) sigaddset(&blocked, s);
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &blocked, &previous);
    terminal.wait_mask = previous;
    for (int s : handled_signals) sigdelset(&terminal.wait_mask, s);
    for (int s : handled_signals) {
        struct sigaction inherited {};
        sigaction(s, nullptr, &inherited);
        if (inherited.sa_handler != SIG_IGN) catch_signal(s);
    }
}

// A signal that ends the program, noted or still blocked; 0 when there is none.
int fatal_signal_waiting() {
    if (fatal_signal != 0) return fatal_signal;
    sigset_t pending;
    sigpending(&pending);
    for (int s : fatal_signals)
        if (sigismember(&pending, s) == 1) return s;
    return 0;
}

// True when the program's process group owns the terminal (or there is none).
bool in_foreground() { return !terminal.input_is_tty || tcgetpgrp(STDIN_FILENO) == getpgrp(); }

// Sends what the terminal needs to show the model after a takeover or a resize.
void take_over() {
    terminal.size = query_size();
    enter_raw_mode();
    terminal.repaint = true;
}

// Gives the terminal back as the shell left it, with the screen contents kept.
void give_back() {
    Terminal::flush();
    std::string restore;
    render_restore(Screen::cells(), terminal.size, restore);
    terminal.attribute = unknown_attribute;
    write_all(restore);
    if (terminal.input_is_tty) tcsetattr(STDIN_FILENO, TCSADRAIN, &terminal.saved);
}

// Takes the signal's default action now (ending or stopping the process), then
// blocks and catches it again for when the process goes on.
void take_default_action(int signal_number) {
    signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
    sigprocmask(SIG_BLOCK, &only, nullptr);
    catch_signal(signal_number);
}

// Ends the program by the signal that asked for it, the terminal given back
// first unless it is the shell's already.
[[noreturn]] void die_by(int signal_number, bool terminal_held) {
    if (terminal_held) give_back();
    terminal.started = false;
    take_default_action(signal_number);
    _exit(128 + signal_number);
}

// Stops like an ordinary job on Ctrl-Z. On resume in the foreground takes the
// terminal over again, with the modes the shell has now. A job resumed in the
// background waits, without touching the terminal, until it is brought to the
// foreground; one ended while stopped (kill %1) ends at once.
void stop_and_resume() {
    give_back();
    take_default_action(SIGTSTP);
    while (fatal_signal_waiting() == 0 && !in_foreground()) {
        // No signal marks the moment the shell hands the terminal over, so look
        // now and then.
        timespec pause{0, 100'000'000};
        ppoll(nullptr, 0, &pause, &terminal.wait_mask);
    }
    if (int s = fatal_signal_waiting(); s != 0) die_by(s, false);
    if (terminal.input_is_tty) tcgetattr(STDIN_FILENO, &terminal.saved);
    take_over();
}

void act_on_signals() {
    if (fatal_signal != 0) die_by(fatal_signal, true);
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

void Terminal::start() {
    if (terminal.started) return;
    terminal.input_is_tty = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &terminal.saved) == 0;
    catch_signals();
    terminal.started = true;
    take_over();
}

void Terminal::flush() {
    if (!terminal.started) return;
    const ScreenCells& now = Screen::cells();
    terminal.out.clear();
    if (terminal.repaint) {
        terminal.out += "\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
        terminal.attribute = unknown_attribute;
    }
    render_changes(terminal.shown, now, terminal.repaint, terminal.size, terminal.attribute, terminal.out);
    if (!terminal.out.empty()) write_all(terminal.out);
    terminal.shown = now;
    terminal.repaint = false;
}

int Terminal::wait_readable(long timeout_ns) {
    flush();
    if (timeout_ns < 0) timeout_ns = 0;
    timespec timeout{timeout_ns / 1'000'000'000, timeout_ns % 1'000'000'000};
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = ppoll(&input, 1, &timeout, terminal.started ? &terminal.wait_mask : nullptr);
    int error = errno;
    // A handler may have run even when ppoll reports input, so look at the flags either way.
    if (fatal_signal != 0 || stop_requested != 0 || repaint_requested != 0) {
        act_on_signals();
        flush();
    }
    if (ready < 0) return error == EINTR ? -1 : 1;  // on other errors the read finds out what is wrong
    return ready > 0 ? 1 : 0;
}

void Terminal::finish() {
    if (!terminal.started) return;
    give_back();
    terminal.started = false;
}
