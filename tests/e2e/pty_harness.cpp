// The pseudo-terminal sessions of the end-to-end tests: starting a program on
// a fresh terminal of a chosen size, pumping its output into the emulator,
// passing the emulator's replies on (its report of the cursor's position as
// the launch has the terminal answer it), the waits and their screen dumps,
// and reading the terminal's modes back once the program has let go of it.
#include "pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The environment of a program run: nothing from the test's own, a UTF-8
// locale unless the launch says otherwise, and what the launch adds.
std::vector<std::string> program_environment(const PtyLaunch& launch) {
    std::vector<std::string> environment{
        "TERM=xterm-256color",
        // libfaketime is preloaded ahead of the sanitizer runtime; the leak
        // check would only report the sanitized program's own exit path.
        "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
        "UBSAN_OPTIONS=print_stacktrace=1",
        "TZ=UTC",
        "LANG=C.UTF-8",
        "PATH=/usr/local/bin:/usr/bin:/bin",
    };
    for (const std::string& setting : launch.environment) {
        // The '=' is kept in the name so that only the same variable is replaced: "LANG=C" gives
        // "LANG=", which drops "LANG=C.UTF-8" but would leave a "LANGUAGE=" entry alone. Every
        // setting must hold an '=', since without one the name is empty and matches every entry.
        std::string name = setting.substr(0, setting.find('=') + 1);
        std::erase_if(environment, [&](const std::string& old) { return old.starts_with(name); });
        environment.push_back(setting);
    }
    return environment;
}

// Null-terminated pointers into strings, for exec.
std::vector<char*> exec_vector(std::vector<std::string>& strings) {
    // The pointers borrow the strings' own buffers, so the strings must stay alive and unchanged
    // until the exec. The closing null is what tells exec where the list ends.
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Gives the child the signal state of a fresh login: nothing blocked or ignored.
void reset_signals() {
    // Blocked and ignored signals survive both fork and exec, so what the test runner inherited
    // would otherwise reach the program. An ignored SIGCHLD would also make the waitpid in
    // mirror_job fail with ECHILD.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD})
        signal(s, SIG_DFL);
}

// Written by the signal handler and read in mirror_job's loop, hence the type: volatile
// sig_atomic_t is what a handler may portably set.
volatile sig_atomic_t foreground_asked = 0;

// The job-control parent's answer to SIGUSR1: bring the job to the foreground.
void ask_foreground(int) { foreground_asked = 1; }

// Waits for the program as a job-control shell would and ends the same way,
// so that the session reads the program's own status from this parent. On
// SIGUSR1 it brings the job to the foreground and resumes it, as fg does.
[[noreturn]] void mirror_job(pid_t job) {
    struct sigaction action {};
    action.sa_handler = ask_foreground;  // no SA_RESTART: the wait must return to act on it
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    int status = 0;
    for (;;) {
        // Without WUNTRACED the call does not return when the job stops, so this parent sits still
        // through a Ctrl-Z and goes on only when the job has ended or a signal interrupts the
        // wait.
        if (waitpid(job, &status, 0) == job) break;
        if (errno != EINTR) _exit(126);
        if (foreground_asked != 0) {
            foreground_asked = 0;
            // This parent is outside the terminal's foreground group, and tcsetpgrp from there
            // raises SIGTTOU, which would stop it. Ignoring the signal lets the call through.
            signal(SIGTTOU, SIG_IGN);
            // The terminal is handed over before the job is resumed; the other way round the job
            // could touch the terminal while still in the background and be stopped again.
            tcsetpgrp(STDIN_FILENO, job);
            // The negative pid addresses the whole process group, which carries the job's pid
            // because start_job made the job its leader.
            kill(-job, SIGCONT);
        }
    }
    if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
    int signal_number = WTERMSIG(status);
    // Ending by the same signal lets the harness see WIFSIGNALED, as if it had waited for the
    // program itself. The exit below is reached only if the signal does not end this process;
    // SIGTERM (15) would then give status 143.
    signal(signal_number, SIG_DFL);
    kill(getpid(), signal_number);
    _exit(128 + signal_number);
}

// Opens path on the descriptor, or ends the child.
void open_on(int fd, const char* path, int flags) {
    int opened = open(path, flags);
    if (opened < 0 || dup2(opened, fd) < 0) _exit(126);
    // When open already returned the wanted descriptor, dup2 changed nothing and closing it would
    // undo the redirection.
    if (opened != fd) close(opened);
}

// Makes stdin a pipe that holds the text, its writing end closed. The text
// must fit in the pipe.
void pipe_in(const std::string& text) {
    int ends[2];
    if (pipe(ends) != 0) _exit(126);
    if (write(ends[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(126);
    // The program would inherit this writing end, and as long as one is open a reader waits for
    // more instead of seeing the end of the input.
    close(ends[1]);
    if (dup2(ends[0], STDIN_FILENO) < 0) _exit(126);
    close(ends[0]);
}

// Starts the job under a parent that stays behind to wait for it; returns in
// the job. A process group whose parent is in the same session is not
// orphaned, so the kernel lets Ctrl-Z stop it and a background job stop on
// SIGTTOU. Without a terminal the job has a session of its own, whose group
// is orphaned.
void start_job(JobControl job_control, int pid_pipe, int parent_pipe) {
    // Taken before the fork, so the job can report the pid of the process that waits for it.
    pid_t parent = getpid();
    pid_t job = fork();
    if (job < 0) _exit(126);
    if (job > 0) {
        // Both sides set the group, here and in the job below, because either may run first after
        // the fork. It is left out for no_terminal, as setsid fails in a process that already
        // leads a group.
        if (job_control != JobControl::no_terminal) setpgid(job, job);
        // This parent does not exec, so close-on-exec does not help it. Its copies must be closed
        // by hand, or the harness would not see the end of the pipes when the job dies early.
        close(pid_pipe);
        close(parent_pipe);
        mirror_job(job);
    }
    if (write(parent_pipe, &parent, sizeof parent) != static_cast<ssize_t>(sizeof parent)) _exit(126);
    close(parent_pipe);
    if (job_control == JobControl::no_terminal) {
        // The new session has no controlling terminal, though the standard descriptors may still
        // refer to the pseudo-terminal.
        setsid();
        return;
    }
    setpgid(0, 0);
    if (job_control == JobControl::foreground_job) {
        // The group just created is in the background, so tcsetpgrp would stop the job with
        // SIGTTOU. The default is put back right after, since an ignored signal would stay ignored
        // across the exec.
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDOUT_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
    }
}

// Runs in the forked child, on the new terminal: never returns.
[[noreturn]] void run_child(const PtyLaunch& launch, int pid_pipe, int parent_pipe, int output_pipe) {
    // The order of the steps matters. Everything that changes the terminal is done before
    // start_job, while this process is still in the foreground group; from a background job the
    // same calls would raise SIGTTOU.
    reset_signals();
    // The folder is entered before the redirections, so a relative stdin_path is looked up in the
    // launch directory.
    if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0) _exit(126);
    // The three sources of standard input are applied in turn, so if a launch sets several, the
    // last one holds.
    if (launch.stdin_at_eof) open_on(STDIN_FILENO, "/dev/null", O_RDONLY);
    if (!launch.stdin_path.empty()) open_on(STDIN_FILENO, launch.stdin_path.c_str(), O_RDONLY);
    if (launch.stdin_piped) pipe_in(launch.stdin_text);
    // The copy made by dup2 does not carry close-on-exec, so standard output survives the exec
    // while the original pipe descriptor is closed by it.
    if (output_pipe >= 0 && dup2(output_pipe, STDOUT_FILENO) < 0) _exit(126);
    // Suspends the terminal's output as Ctrl-S does; resume_output lets it run again.
    if (launch.output_suspended && tcflow(STDOUT_FILENO, TCOOFF) != 0) _exit(126);
    if (launch.line_speed != 0) {
        termios modes{};
        if (tcgetattr(STDOUT_FILENO, &modes) != 0 || cfsetispeed(&modes, launch.line_speed) != 0 ||
            cfsetospeed(&modes, launch.line_speed) != 0 || tcsetattr(STDOUT_FILENO, TCSANOW, &modes) != 0)
            _exit(126);
    }
    // A negative value means no limit. Soft and hard limit are both set, so an unprivileged
    // program cannot raise its own, and the limit is passed on through fork and exec.
    if (launch.file_size_limit >= 0) {
        rlimit limit{static_cast<rlim_t>(launch.file_size_limit), static_cast<rlim_t>(launch.file_size_limit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    // The as_job flag takes precedence over whatever job_control says.
    JobControl job_control = launch.as_job ? JobControl::foreground_job : launch.job_control;
    if (job_control != JobControl::none) start_job(job_control, pid_pipe, parent_pipe);
    // Read after start_job, which returns in the forked job: this is the pid that the exec below
    // keeps, and so the program's own.
    pid_t self = getpid();
    if (write(pid_pipe, &self, sizeof self) != static_cast<ssize_t>(sizeof self)) _exit(126);
    close(pid_pipe);
    // The copies are made here because exec_vector needs strings it may point into as writable,
    // and the launch is const.
    std::vector<std::string> arguments = launch.command;
    std::vector<std::string> environment = program_environment(launch);
    std::vector<char*> argv = exec_vector(arguments);
    std::vector<char*> envp = exec_vector(environment);
    // Closed last, since the steps above still use these descriptors, and start_job needs standard
    // output to set the foreground group.
    if (launch.close_stdin) close(STDIN_FILENO);
    if (launch.close_stdout) close(STDOUT_FILENO);
    // A bare command name is looked up in the PATH of this process, not in the one passed on. The
    // pid has already been sent, so a failed exec shows up as exit status 127, while 126 stands
    // for a failed preparation.
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

// Declared ahead because the calls form a ring: take_output calls forward_replies, which calls
// send_keys, which may call pump, which calls take_output again.
void forward_replies(PtySession& session);

// Reads a pid the child sends on the pipe, or -1.
pid_t read_pid(int pipe_fd) {
    // The wait is bounded by the default deadline. A child that ended without writing closes the
    // pipe, so the read returns 0 bytes and the result is -1.
    pid_t pid = -1;
    pollfd ready{pipe_fd, POLLIN, 0};
    if (poll(&ready, 1, default_deadline_ms) > 0 &&
        read(pipe_fd, &pid, sizeof pid) == static_cast<ssize_t>(sizeof pid))
        return pid;
    return -1;
}

// Feeds what the program wrote on fd into the session.
void take_output(PtySession& session, int fd) {
    char buffer[4096];
    // Reads until the descriptor has nothing left. This relies on the descriptor being
    // non-blocking: EAGAIN is what ends the loop while the program is still running.
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            // The chunk is recorded and fed to the emulator before any reply goes out, because
            // sending may re-enter this function and append later output.
            session.output.append(buffer, static_cast<std::size_t>(n));
            session.screen.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            forward_replies(session);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // EIO: every holder of the slave side has closed it.
            if (fd == session.master && (n == 0 || errno == EIO)) session.hung_up = true;
            return;
        }
    }
}

// Reaps the child when it has ended.
void reap_if_ended(PtySession& session) {
    // A pid that has been reaped may be given to another process, so it must not be waited for
    // twice. A child of -1 would make waitpid collect any child of the test.
    if (session.reaped || session.child < 0) return;
    int status = 0;
    if (waitpid(session.child, &status, WNOHANG) == session.child) {
        session.reaped = true;
        session.wait_status = status;
    }
}

// Answers the requests for the cursor's position in the emulator's replies as
// the session's terminal does, and notes when the request came.
std::string reports_as_answered(PtySession& session, const std::string& replies) {
    static const std::regex report("\x1b\\[([0-9]+);([0-9]+)R");
    std::smatch found;
    // Replies without a position report pass through unchanged. If there is one, only the first is
    // altered; what stands before and after it is kept.
    if (!std::regex_search(replies, found, report)) return replies;
    // Counts the output up to and including the chunk that held the request, so a test can tell
    // what was written before the answer and what after it.
    session.output_at_report = session.output.size();
    // Stays empty unless a mode below fills it, which takes the report out of the replies
    // altogether.
    std::string answer;
    if (session.cursor_reports == CursorReports::emulator) answer = found.str(0);
    if (session.cursor_reports == CursorReports::late) {
        session.late_answer = found.str(0);
        // The report is held back for 300 ms and sent by the first pump after that, so it goes out
        // only while the test keeps pumping.
        session.late_answer_due = Clock::now() + std::chrono::milliseconds(300);
    }
    // Reports the cursor one column further right than the emulator has it: "\x1b[5;12R" becomes
    // "\x1b[5;13R".
    if (session.cursor_reports == CursorReports::two_cells)
        answer = "\x1b[" + found.str(1) + ";" + std::to_string(std::stoi(found.str(2)) + 1) + "R";
    return found.prefix().str() + answer + found.suffix().str();
}

// Sends what the emulator answered to the program's queries.
void forward_replies(PtySession& session) {
    if (session.screen.replies.empty() || session.master < 0) return;
    std::string replies = reports_as_answered(session, session.screen.replies);
    // Cleared before sending, because send_keys may pump and come back here; replies still
    // standing would be sent a second time.
    session.screen.replies.clear();
    send_keys(session, replies);
}

// How the program ended, or that it has not, in words.
std::string describe_status(const PtySession& session) {
    if (!session.reaped) return "still running";
    int status = session.wait_status;
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    return "wait status " + std::to_string(status);
}

// A failed wait: what was awaited, how the program stands, and the screen.
testing::AssertionResult failure(PtySession& session, const std::string& what) {
    return testing::AssertionFailure() << what << "; the program " << describe_status(session)
                                       << "\n" << screen_dump(session.screen);
}

// Milliseconds left until the deadline, negative once it has passed.
long remaining_ms(Clock::time_point deadline) {
    // The cast drops fractions, so with 0.6 ms left the result is 0, which the wait loops already
    // count as expired.
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

// The state letter of a process in /proc (R, S, T, Z ...), or 0 when gone.
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    // The command name stands in parentheses and may itself hold spaces and parentheses, so the
    // last ')' is the one to go by: in "42 (a) b) T 1" it is at index 8, and the state T at index
    // 10.
    std::size_t close_paren = line.rfind(')');
    if (close_paren == std::string::npos || close_paren + 2 >= line.size()) return 0;
    return line[close_paren + 2];
}

}  // namespace

// Forks the program on a new pseudo-terminal and returns once its pid has arrived or the wait for
// it has run out. A failed step is reported as a test failure, not thrown, so the object exists
// even when nothing was started.
PtySession::PtySession(const PtyLaunch& launch)
    : screen(launch.rows, launch.columns), cursor_reports(launch.cursor_reports) {
    screen.feed(launch.terminal_prelude);
    int pid_pipe[2];
    int parent_pipe[2];
    int out_pipe[2] = {-1, -1};
    // Close-on-exec keeps these descriptors out of the program, whose copies of the writing ends
    // would otherwise hold the pipes open for as long as it runs.
    if (pipe2(pid_pipe, O_CLOEXEC) != 0 || pipe2(parent_pipe, O_CLOEXEC) != 0 ||
        (launch.stdout_to_pipe && pipe2(out_pipe, O_CLOEXEC) != 0)) {
        ADD_FAILURE() << "pipe: " << strerror(errno);
        return;
    }
    // The size is handed to forkpty, so it is in place before the program can ask for it.
    winsize size{};
    size.ws_row = static_cast<unsigned short>(launch.rows);
    size.ws_col = static_cast<unsigned short>(launch.columns);
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        ADD_FAILURE() << "forkpty: " << strerror(errno);
        master = -1;
        return;
    }
    if (pid == 0) {
        close(pid_pipe[0]);
        close(parent_pipe[0]);
        run_child(launch, pid_pipe[1], parent_pipe[1], out_pipe[1]);
    }
    child = pid;
    // With the harness's own writing ends closed, a child that dies early leaves the pipes at
    // their end, and read_pid returns at once instead of waiting out its deadline.
    close(pid_pipe[1]);
    close(parent_pipe[1]);
    if (launch.stdout_to_pipe) {
        output_pipe = out_pipe[0];
        // The writing end is kept so that freeze_output can fill the pipe. While it is open the
        // pipe does not report its end, so the end of a program is learnt from the reaping and the
        // terminal.
        output_pipe_fill = out_pipe[1];
        fcntl(output_pipe, F_SETFL, fcntl(output_pipe, F_GETFL) | O_NONBLOCK);
        // The flag belongs to the open pipe end, not to the descriptor, and the child's standard
        // output shares that end.
        fcntl(output_pipe_fill, F_SETFL, fcntl(output_pipe_fill, F_GETFL) | O_NONBLOCK);
    }
    // take_output reads until EAGAIN, and send_keys needs EAGAIN to notice a full terminal and
    // pump meanwhile; a blocking master would hang both.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    char name[128] = {};
    // The path is kept so that resume_output and stty_settings can open the terminal again
    // themselves.
    if (ptsname_r(master, name, sizeof name) == 0) slave_path = name;
    if (launch.as_job || launch.job_control != JobControl::none) job_parent = read_pid(parent_pipe[0]);
    // Without job control this is the same pid as child. With it, child is the waiting parent and
    // program the job forked from it.
    program = read_pid(pid_pipe[0]);
    if (program < 0) ADD_FAILURE() << "the program did not start: " << launch.command.front();
    close(pid_pipe[0]);
    close(parent_pipe[0]);
}

PtySession::~PtySession() {
    if (child > 0 && !reaped) {
        // Under job control the program is killed as well, because SIGKILL gives the waiting
        // parent no chance to pass anything on and the program would outlive the test.
        if (program > 0 && program != child) kill(program, SIGKILL);
        kill(child, SIGKILL);
        // Waits without WNOHANG, which leaves no zombie behind; after SIGKILL the wait is short.
        waitpid(child, nullptr, 0);
    }
    if (master >= 0) close(master);
    if (output_pipe >= 0) close(output_pipe);
    if (output_pipe_fill >= 0) close(output_pipe_fill);
}

PtyLaunch program_launch(const std::string& program, std::vector<std::string> arguments,
                         const std::string& directory) {
    PtyLaunch launch;
    launch.command.push_back(program);
    for (std::string& argument : arguments) launch.command.push_back(std::move(argument));
    launch.directory = directory;
    return launch;
}

// The preload is set in the launch's environment only, so the harness's own clock and deadlines
// stay real. The "@" makes libfaketime start at the given time and let it run on from there.
PtyLaunch faketime_launch(const std::string& start, PtyLaunch launch) {
    launch.environment.push_back(std::string("LD_PRELOAD=") + FAKETIME_LIBRARY);
    launch.environment.push_back("FAKETIME=@" + start);
    return launch;
}

void freeze_output(PtySession& session) {
    if (session.output_pipe < 0) {
        ADD_FAILURE() << "freeze_output needs stdout_to_pipe";
        return;
    }
    // Takes in what the program has written so far, so that it is not stuck behind the filler.
    pump(session, 0);
    // From here on pump leaves the pipe alone, so the filler does not turn up in the session's
    // output or on its screen.
    session.output_frozen = true;
    const std::string filler(4096, '.');
    // The writing end does not block, so the loop ends when the full pipe refuses a further write.
    while (write(session.output_pipe_fill, filler.data(), filler.size()) > 0) {
    }
}

void resume_output(PtySession& session) {
    // O_NOCTTY keeps the test process from taking this terminal as its controlling one.
    const int slave = open(session.slave_path.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0 || tcflow(slave, TCOON) != 0)
        ADD_FAILURE() << "resuming the output of " << session.slave_path << ": " << strerror(errno);
    if (slave >= 0) close(slave);
}

void hang_up(PtySession& session) {
    // The last output must be read first, as nothing can be read once the master is closed.
    pump(session, 0);
    if (session.master >= 0) close(session.master);
    session.master = -1;
    // Set by hand because no EIO can arrive on a closed master; wait_until and wait_exit need it
    // to recognise the end.
    session.hung_up = true;
}

void bring_to_foreground(PtySession& session) {
    // Signals the waiting parent, not the program; mirror_job then moves the job to the foreground
    // and continues it.
    if (session.job_parent < 0 || kill(session.job_parent, SIGUSR1) != 0)
        ADD_FAILURE() << "the program has no job-control parent";
}

double cpu_seconds(const PtySession& session) {
    std::ifstream schedstat("/proc/" + std::to_string(session.program) + "/schedstat");
    double ns = 0;
    // The first number in schedstat is the time spent on the CPU in nanoseconds: 2500000000 gives
    // 2.5 seconds.
    if (schedstat >> ns) return ns / 1e9;
    ADD_FAILURE() << "no /proc/PID/schedstat for the program";
    return 0;
}

void send_keys(PtySession& session, std::string_view bytes) {
    std::size_t done = 0;
    // A write may take only part of the bytes, so the loop goes on from where it stopped. The
    // master is checked on each round, and a session without one sends nothing.
    while (done < bytes.size() && session.master >= 0) {
        ssize_t n = write(session.master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pump(session, 10);  // the program is not reading; keep its output flowing
        } else {
            ADD_FAILURE() << "writing to the terminal: " << strerror(errno);
            return;
        }
    }
}

// One step of the session, shared by all the waits: send a late report that is due, wait at most
// timeout_ms for output, take in what is there and look whether the child has ended. Output is
// read only in here, so a test that does not pump sees a stale screen.
void pump(PtySession& session, int timeout_ms) {
    if (!session.late_answer.empty() && Clock::now() >= session.late_answer_due) {
        send_keys(session, session.late_answer);
        session.late_answer.clear();
    }
    reap_if_ended(session);
    const bool read_pipe = session.output_pipe >= 0 && !session.output_frozen;
    if ((session.hung_up || session.master < 0) && !read_pipe) {
        // poll reports a hung-up master at once; do not spin on it.
        if (!session.reaped) usleep(static_cast<useconds_t>(std::min(timeout_ms, 20)) * 1000);
        reap_if_ended(session);
        return;
    }
    // poll skips negative descriptors and leaves their revents at 0, so a source that is closed or
    // frozen needs no case of its own.
    pollfd ready[2] = {{session.hung_up ? -1 : session.master, POLLIN, 0},
                       {read_pipe ? session.output_pipe : -1, POLLIN, 0}};
    if (poll(ready, 2, timeout_ms) > 0) {
        // Any event counts, not just POLLIN: a hang-up comes as POLLHUP, and only the read that
        // follows gives the EIO that sets hung_up.
        if (ready[0].revents != 0) take_output(session, session.master);
        if (ready[1].revents != 0) take_output(session, session.output_pipe);
    }
    reap_if_ended(session);
}

testing::AssertionResult wait_until(PtySession& session, const std::string& what,
                                    const std::function<bool(const VtermScreen&)>& holds,
                                    int timeout_ms) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Tested before the end of the program and the deadline are looked at, so a screen
        // completed by the last pump still counts, and a timeout of 0 tests once.
        if (holds(session.screen)) return testing::AssertionSuccess();
        // Being reaped is not enough, because output may still be waiting in the terminal; only
        // the hang-up shows that it has been read to its end.
        if (session.reaped && session.hung_up)
            return failure(session, "the program ended before " + what);
        long left = remaining_ms(deadline);
        if (left <= 0) return failure(session, "gave up waiting for " + what);
        // At most 50 ms per step, so that an ending without any output, which wakes no poll, is
        // noticed in time.
        pump(session, static_cast<int>(std::min(left, 50L)));
    }
}

testing::AssertionResult wait_row_contains(PtySession& session, int row, const std::string& text,
                                           int timeout_ms) {
    return wait_until(
        session, "row " + std::to_string(row) + " to contain \"" + text + "\"",
        [&](const VtermScreen& screen) { return screen.row_text(row).find(text) != std::string::npos; },
        timeout_ms);
}

testing::AssertionResult wait_row_is(PtySession& session, int row, const std::string& text,
                                     int timeout_ms) {
    // The row is compared without its trailing blanks, so text must not end in a space; leading
    // blanks do count.
    return wait_until(
        session, "row " + std::to_string(row) + " to read \"" + text + "\"",
        [&](const VtermScreen& screen) { return trimmed_row(screen, row) == text; }, timeout_ms);
}

testing::AssertionResult wait_cells_coloured(PtySession& session, int row, int first_column,
                                             int last_column, int foreground, int background,
                                             int timeout_ms) {
    testing::AssertionResult waited = wait_until(
        session, "the colours of row " + std::to_string(row),
        [&](const VtermScreen& screen) {
            return static_cast<bool>(
                cells_coloured(screen, row, first_column, last_column, foreground, background));
        },
        timeout_ms);
    if (waited) return waited;
    // Checked once more for its message, which names the first wrong cell and its colours where
    // the wait could only say that it gave up.
    return cells_coloured(session.screen, row, first_column, last_column, foreground, background);
}

// Returns after one pump of up to 50 ms that brings nothing new. With output at 30 and 60 ms, two
// pumps return early and the third stays quiet, so it ends at about 110 ms. A program that keeps
// writing is cut off after about a second.
void settle(PtySession& session) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(1000);
    for (;;) {
        std::size_t seen = session.output.size();
        pump(session, 50);
        if (session.output.size() == seen || Clock::now() >= deadline || session.hung_up) return;
    }
}

testing::AssertionResult wait_exit(PtySession& session, int timeout_ms) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    Clock::time_point quiet_since = Clock::now();
    std::size_t seen = session.output.size();
    for (;;) {
        if (session.reaped && session.hung_up) return testing::AssertionSuccess();
        // Each growth of the output restarts the quiet period that is measured below.
        if (session.output.size() != seen) {
            seen = session.output.size();
            quiet_since = Clock::now();
        }
        // Something the program left behind may hold the terminal open; its
        // own output is complete once it is reaped and the terminal is quiet.
        if (session.reaped && Clock::now() - quiet_since > std::chrono::milliseconds(500))
            return testing::AssertionSuccess();
        long left = remaining_ms(deadline);
        if (left <= 0) return failure(session, "gave up waiting for the program to end");
        pump(session, static_cast<int>(std::min(left, 50L)));
    }
}

testing::AssertionResult wait_stopped(PtySession& session, int timeout_ms) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // The state is read from /proc because a stop is not reported to the harness: its waitpid
        // does not ask for stops, and under job control its child is the parent, not the program.
        if (process_state(session.program) == 'T') return testing::AssertionSuccess();
        if (session.reaped) return failure(session, "the program ended instead of stopping");
        long left = remaining_ms(deadline);
        if (left <= 0) return failure(session, "gave up waiting for the program to stop");
        pump(session, static_cast<int>(std::min(left, 50L)));
    }
}

testing::AssertionResult wait_ended(PtySession& session, pid_t pid, int timeout_ms) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        char state = process_state(pid);
        // A zombie has finished running and merely waits for its parent to collect it. Going by
        // /proc makes this work for processes that are not children of the test.
        if (state == 0 || state == 'Z') return testing::AssertionSuccess();
        long left = remaining_ms(deadline);
        if (left <= 0) return failure(session, "gave up waiting for process " + std::to_string(pid) + " to end");
        pump(session, static_cast<int>(std::min(left, 20L)));
    }
}

testing::AssertionResult exited_with(const PtySession& session, int code) {
    if (session.reaped && WIFEXITED(session.wait_status) && WEXITSTATUS(session.wait_status) == code)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "expected exit status " << code << ", but the program "
                                       << describe_status(session) << "\n"
                                       << screen_dump(session.screen);
}

testing::AssertionResult escape_gives_up(PtySession& session) {
    send_keys(session, "\x1b");
    // The failure of the wait is passed on as it is, since it says more than a missing exit status
    // would.
    if (testing::AssertionResult ended = wait_exit(session); !ended) return ended;
    return exited_with(session, 4);
}

testing::AssertionResult killed_by(const PtySession& session, int signal_number) {
    if (session.reaped && WIFSIGNALED(session.wait_status) &&
        WTERMSIG(session.wait_status) == signal_number)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "expected the program to be killed by signal "
                                       << signal_number << ", but it " << describe_status(session)
                                       << "\n" << screen_dump(session.screen);
}

void resize_terminal(PtySession& session, int rows, int columns) {
    // The emulator is resized first, because the ioctl sends SIGWINCH and what the program draws
    // in answer must be read at the new size.
    session.screen.resize(rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (ioctl(session.master, TIOCSWINSZ, &size) != 0)
        ADD_FAILURE() << "TIOCSWINSZ: " << strerror(errno);
}

void forget_screen(PtySession& session) {
    // Goes to the emulator alone, so the program does not learn of it, and what is on the screen
    // afterwards was drawn after this call. The colours are reset first so that the erased cells
    // do not take on the current background.
    session.screen.feed("\x1b[0m\x1b[2J\x1b[H");
}

std::string stty_settings(PtySession& session) {
    int slave = open(session.slave_path.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) {
        ADD_FAILURE() << "reopening " << session.slave_path << ": " << strerror(errno);
        return {};
    }
    int out[2];
    if (pipe(out) != 0) {
        close(slave);
        return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
        // stty reports on the terminal that is its standard input.
        dup2(slave, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execlp("stty", "stty", "-a", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The harness's own writing end must go, or the loop below would not see the end of the pipe
    // after stty has finished.
    close(out[1]);
    close(slave);
    std::string text;
    char buffer[1024];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    // After a failed fork pid is -1, and waiting for that would collect some other child, such as
    // the session's own.
    if (pid > 0) waitpid(pid, nullptr, 0);
    return text;
}

testing::AssertionResult terminal_given_back(PtySession& session) {
    std::string settings = stty_settings(session);
    std::istringstream words(settings);
    bool icanon = false;
    bool echo = false;
    for (std::string word; words >> word;) {
        if (!word.empty() && word.back() == ';') word.pop_back();
        // Whole words are compared: stty prints a mode that is off with a leading '-', so
        // "-icanon" and "-echo" do not match, nor does "echoe".
        icanon = icanon || word == "icanon";
        echo = echo || word == "echo";
    }
    if (!icanon || !echo)
        return testing::AssertionFailure() << "the terminal was left without line editing or echo:\n"
                                           << settings;
    if (!session.screen.cursor_visible())
        return testing::AssertionFailure() << "the cursor was left hidden\n"
                                           << screen_dump(session.screen);
    if (session.screen.brackets_pastes())
        return testing::AssertionFailure() << "bracketed paste was left on: the shell would get its markers";
    // The shell writes next where the cursor stands; that text must come out
    // in the terminal's default colours.
    int row = session.screen.cursor_row();
    // The position is taken before the probe is written, because writing moves the cursor on.
    int column = session.screen.cursor_column();
    // The probe stays on the emulator's screen, so checks of the screen's content belong before
    // this call.
    session.screen.feed("#");
    VtermCell probe = session.screen.cell(row, column);
    // A colour of -1 is the terminal's default.
    if (probe.foreground != -1 || probe.background != -1)
        return testing::AssertionFailure() << "text after the program comes out in colour "
                                           << probe.foreground << " on " << probe.background;
    return testing::AssertionSuccess();
}

std::string trimmed_row(const VtermScreen& screen, int row) {
    std::string text = screen.row_text(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string rows_joined(const VtermScreen& screen, int first, int last) {
    std::string text;
    // Nothing is put between the rows and no blanks are cut, so text that runs on from one row
    // into the next can be searched for in one piece.
    for (int row = first; row <= last; ++row) text += screen.row_text(row);
    return text;
}

testing::AssertionResult cells_coloured(const VtermScreen& screen, int row, int first_column,
                                        int last_column, int foreground, int background) {
    // Both columns are included, and an empty range succeeds without looking at a cell. any_colour
    // leaves that side of the cell unchecked.
    for (int column = first_column; column <= last_column; ++column) {
        VtermCell cell = screen.cell(row, column);
        if ((foreground != any_colour && cell.foreground != foreground) ||
            (background != any_colour && cell.background != background))
            return testing::AssertionFailure()
                   << "cell (" << row << ", " << column << ") \"" << cell.text << "\" is colour "
                   << cell.foreground << " on " << cell.background << ", expected " << foreground
                   << " on " << background << "\n"
                   << screen_dump(screen);
    }
    return testing::AssertionSuccess();
}

std::string screen_dump(const VtermScreen& screen) {
    std::string dump = "screen " + std::to_string(screen.rows) + "x" + std::to_string(screen.columns) +
                       ", cursor at (" + std::to_string(screen.cursor_row()) + ", " +
                       std::to_string(screen.cursor_column()) + ")" +
                       (screen.cursor_visible() ? " visible" : " hidden") + ":\n";
    // Rows count from 1, as in the waits, so a number in the dump can be used in a test as it
    // stands.
    for (int row = 1; row <= screen.rows; ++row) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d|", row);
        dump += number + trimmed_row(screen, row) + "\n";
    }
    return dump;
}

std::string repeated(std::string_view text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

std::string time_of_day_in(int seconds) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The result is in UTC, like the TZ the programs are given, and from the real clock. The date
    // is dropped, so 15 seconds after 23:59:50 gives "0:00:05".
    time_t then = now.tv_sec + seconds;
    tm parts{};
    gmtime_r(&then, &parts);
    char text[16];
    // The hour has no leading zero but minutes and seconds do: five past nine reads "9:05:00".
    std::snprintf(text, sizeof text, "%d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}
