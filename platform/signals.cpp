// The signals. Those whose default ends the process end it at once, wherever
// the program is: the handler puts the terminal's input modes back first, then
// writes the restore bytes prepared after the last frame, and dies by the
// signal it got. All it does is async-signal-safe, and its own writes raise
// no signal: a broken pipe under them is ignored, so it cannot die of that
// instead. Those that stop, resume or resize the program are only noted; they
// are blocked except inside the one wait's ppoll (platform/wait), where the
// screen model can be used.
#include "signals.h"

#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "write_out.h"

namespace {

// Signals whose default action ends the process, besides the real-time ones.
constexpr int ending_signals[] = {
    SIGINT, SIGQUIT, SIGTERM, SIGHUP,  SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM, SIGPROF, SIGXCPU,
    SIGPOLL, SIGSTKFLT, SIGPWR, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// Signals acted on inside the wait; blocked everywhere else.
constexpr int job_signals[] = {SIGTSTP, SIGCONT, SIGWINCH};

// What the handler gives back while the program holds the terminal. Changed
// only while terminal_held is 0.
struct HeldTerminal {
    int input_fd = -1;
    int output_fd = -1;
    bool input_is_tty = false;
    termios modes{};  // the input modes to put back
};

HeldTerminal held;
volatile sig_atomic_t terminal_held = 0;

// The restore the handler writes: two buffers, so that one is always whole
// while the other is prepared.
char restore_bytes[2][restore_bytes_room];
volatile sig_atomic_t restore_current = 0;

volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t take_over_requested = 0;

sigset_t job_signals_open;  // the mask outside the wait, without the job signals
bool started = false;

// How many times, 50 ms apart, the handler gives a terminal that is busy
// taking a flood of output room for the restore: then it gives up, so that
// the program still ends.
constexpr int restore_tries = 20;

// True unless another process group has the terminal in the foreground, when
// giving it back would stop the program (SIGTTOU) or take it from its owner.
// A terminal that is not the controlling one has no foreground to lose.
bool terminal_is_ours() {
    if (!held.input_is_tty) return true;
    pid_t group = tcgetpgrp(held.input_fd);
    return group < 0 || group == getpgrp();
}

// Sets the action of a signal.
void set_action(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Writes the restore bytes, giving a busy terminal a moment now and then.
void write_restore(const char* bytes) {
    std::size_t length = std::strlen(bytes);
    for (int tries = 0;; ++tries) {
        WriteOutcome outcome = write_out(held.output_fd, bytes, length);
        bytes += outcome.written;
        length -= outcome.written;
        if (outcome.error != EAGAIN || tries == restore_tries) return;
        pollfd out{held.output_fd, POLLOUT, 0};
        poll(&out, 1, 50);
    }
}

// The handler of the ending signals. SA_RESETHAND has put the default action
// back (for SIGPIPE it is put back again after the writes) and SA_NODEFER
// lets the raised signal in at once.
void end_by_signal(int signal_number) {
    if (terminal_held != 0 && terminal_is_ours()) {
        if (held.input_is_tty) tcsetattr(held.input_fd, TCSANOW, &held.modes);
        set_action(SIGPIPE, SIG_IGN, 0);
        write_restore(restore_bytes[restore_current]);
        set_action(signal_number, SIG_DFL, 0);
    }
    raise(signal_number);
}

// The handler of the job signals: notes them for the wait to act on.
void note_job_signal(int signal_number) {
    if (signal_number == SIGTSTP)
        stop_requested = 1;
    else
        take_over_requested = 1;
}

// Installs the handler of a signal, unless the caller had it ignored.
void install(int signal_number, void (*handler)(int), int flags) {
    struct sigaction inherited {};
    if (sigaction(signal_number, nullptr, &inherited) != 0 || inherited.sa_handler == SIG_IGN) return;
    set_action(signal_number, handler, flags);
}

// The job signals as a set.
sigset_t job_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : job_signals) sigaddset(&set, s);
    return set;
}

}  // namespace

void Signals::start() {
    const sigset_t jobs = job_signal_set();
    sigprocmask(SIG_BLOCK, &jobs, &job_signals_open);
    for (int s : job_signals) sigdelset(&job_signals_open, s);
    for (int s : job_signals) install(s, note_job_signal, 0);
    for (int s : ending_signals) install(s, end_by_signal, SA_RESETHAND | SA_NODEFER);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) install(s, end_by_signal, SA_RESETHAND | SA_NODEFER);
    set_action(SIGXFSZ, SIG_IGN, 0);
    started = true;
}

void Signals::hold_terminal(int input_fd, int output_fd, const termios* modes) {
    terminal_held = 0;
    held.input_fd = input_fd;
    held.output_fd = output_fd;
    held.input_is_tty = modes != nullptr;
    if (modes != nullptr) held.modes = *modes;
    terminal_held = 1;
}

void Signals::release_terminal() { terminal_held = 0; }

void Signals::prepare_restore(const ScreenCells& shown, TerminalSize size) {
    int next = 1 - restore_current;
    render_restore_bytes(shown, size, restore_bytes[next], sizeof restore_bytes[next]);
    restore_current = next;
}

const sigset_t* Signals::wait_mask() { return started ? &job_signals_open : nullptr; }

// A ppoll that finds a descriptor ready returns with the old mask back and a
// pending signal still blocked, so with input that never pauses a stop would
// otherwise wait for ever: a pending job signal is let in by a ppoll of its
// own. A ppoll that ended otherwise has run the handler of any that came
// while it waited, and one that came since is let in by the next.
Signals::JobRequests Signals::take_job_requests(bool ready_found) {
    sigset_t pending;
    if (started && ready_found && sigpending(&pending) == 0) {
        for (int s : job_signals) {
            if (sigismember(&pending, s) == 1) {
                timespec none{0, 0};
                ppoll(nullptr, 0, &none, &job_signals_open);
                break;
            }
        }
    }
    JobRequests requests{stop_requested != 0, take_over_requested != 0};
    stop_requested = 0;
    take_over_requested = 0;
    return requests;
}

void Signals::stop_as_job() {
    set_action(SIGTSTP, SIG_DFL, 0);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(SIGTSTP);
    sigprocmask(SIG_BLOCK, &only, nullptr);
    install(SIGTSTP, note_job_signal, 0);
    // The SIGCONT that resumed the program, and a SIGWINCH of a resize during
    // the stop, wait blocked: taken here, they reach no handler.
    sigset_t taken_now;
    sigemptyset(&taken_now);
    sigaddset(&taken_now, SIGCONT);
    sigaddset(&taken_now, SIGWINCH);
    const timespec none{0, 0};
    while (sigtimedwait(&taken_now, nullptr, &none) > 0) {
    }
    take_over_requested = 0;
}
