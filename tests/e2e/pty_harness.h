// Runs a real program in a pseudo-terminal and reads its screen back through a
// terminal emulator. A session owns the terminal's master side, the program's
// process and the emulator that everything the program writes is fed into;
// the waits pump that output while they look for a condition on the screen,
// and fail with a dump of the screen when it does not come in time.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vterm_screen.h"

// How long any one wait may take before the test fails: generous, since the
// programs run under the sanitizers and the suite runs tests side by side.
constexpr int default_deadline_ms = 10000;

// How the program stands to the terminal's job control.
enum class JobControl {
    none,             // the terminal's session leader, in the foreground
    foreground_job,   // own process group under a job-control parent (Ctrl-Z), in the foreground
    background_job,   // the same, started in the background as `program &` does
    no_terminal,      // a session of its own without a controlling terminal, as under `setsid -w`
};

// How the session's terminal answers a request for the cursor's position (ESC [ 6 n).
enum class CursorReports {
    emulator,   // as the emulator has it: it draws every glyph one cell wide
    two_cells,  // one column further on, as a terminal that drew the one glyph
                // of ambiguous width before the request (the programs' width
                // probe) two cells wide
    none,       // never, as a terminal that does not know the request
    late,       // as the emulator has it, but 300 ms after the request, as over a slow link
};

// What to start and in which terminal.
struct PtyLaunch {
    std::vector<std::string> command;  // program path first, then its arguments
    std::string directory;             // the program's working directory
    int rows = 25;
    int columns = 80;
    bool stdin_at_eof = false;         // stdin from /dev/null, stdout still the terminal
    std::string stdin_path;            // stdin read from this file instead of the terminal
    bool stdin_piped = false;          // stdin is a pipe that holds stdin_text and is then closed, as printf | does
    std::string stdin_text;
    bool close_stdin = false;          // the program starts with descriptor 0 closed
    bool close_stdout = false;         // the program starts with descriptor 1 closed
    bool stdout_to_pipe = false;       // stdout is a pipe the session reads, which it can stop reading
    bool output_suspended = false;     // the terminal takes no output from the start (tcflow TCOOFF) until resume_output
    bool as_job = false;               // shorthand for JobControl::foreground_job
    JobControl job_control = JobControl::none;
    long file_size_limit = -1;         // RLIMIT_FSIZE in bytes, as `ulimit -f` sets it; -1 for none
    speed_t line_speed = 0;            // the terminal's line speed (B300 ...), as a serial line has; 0 leaves it
    std::vector<std::string> environment;  // NAME=value added to, or replacing, the default environment
    std::string terminal_prelude;      // bytes the terminal has seen before the program starts
    CursorReports cursor_reports = CursorReports::emulator;
};

// One program in one pseudo-terminal.
struct PtySession {
    VtermScreen screen;
    int master = -1;
    pid_t child = -1;         // the process the session reaps
    pid_t program = -1;       // the program itself, for signals (the child unless as_job)
    std::string slave_path;   // the terminal's slave device, reopened to read its modes
    bool reaped = false;
    int wait_status = 0;      // as waitpid gives it, once reaped
    bool hung_up = false;     // nothing holds the slave side open any more
    std::string output;       // every byte the program wrote
    int output_pipe = -1;      // the read end of stdout, with stdout_to_pipe
    int output_pipe_fill = -1; // a write end of the same pipe, to fill it
    bool output_frozen = false;  // the pipe is full and no longer read
    pid_t job_parent = -1;     // the job-control parent, which brings the job to the foreground
    CursorReports cursor_reports;
    std::size_t output_at_report = std::string::npos;  // output so far when the cursor's position was asked
    std::string late_answer;  // a late answer not sent yet, and when it is due
    std::chrono::steady_clock::time_point late_answer_due;

    explicit PtySession(const PtyLaunch& launch);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;
};

// A launch of one of the programs with its arguments in a working directory.
PtyLaunch program_launch(const std::string& program, std::vector<std::string> arguments,
                         const std::string& directory);

// The same command run with its clock started at the given local time, by
// libfaketime preloaded into it (no wrapper process, nothing left behind).
PtyLaunch faketime_launch(const std::string& start, PtyLaunch launch);

// With stdout_to_pipe: fills the pipe and stops reading it, as a terminal does
// that no longer takes output.
void freeze_output(PtySession& session);

// With output_suspended: lets the terminal take output again (tcflow TCOON
// on its slave side, where the suspension holds), as XON does on a serial line.
void resume_output(PtySession& session);

// Closes the terminal's master side, as closing its window or losing the link
// does: the program's terminal is hung up, and the screen is seen no more.
void hang_up(PtySession& session);

// With a job: brings it to the foreground and resumes it, as the shell's fg does.
void bring_to_foreground(PtySession& session);

// The CPU time the program has used so far, in seconds.
double cpu_seconds(const PtySession& session);

// Sends bytes to the program as typed keys.
void send_keys(PtySession& session, std::string_view bytes);

// Reads what the program wrote for up to timeout_ms and feeds it to the emulator.
void pump(PtySession& session, int timeout_ms);

// Pumps until the screen satisfies holds; what names the condition in the failure.
testing::AssertionResult wait_until(PtySession& session, const std::string& what,
                                    const std::function<bool(const VtermScreen&)>& holds,
                                    int timeout_ms = default_deadline_ms);

// Pumps until the row (1-based) holds the text somewhere.
testing::AssertionResult wait_row_contains(PtySession& session, int row, const std::string& text,
                                           int timeout_ms = default_deadline_ms);

// Pumps until the row, without its trailing blanks, is exactly the text.
testing::AssertionResult wait_row_is(PtySession& session, int row, const std::string& text,
                                     int timeout_ms = default_deadline_ms);

// Pumps until cells first_column to last_column of the row have these colours.
testing::AssertionResult wait_cells_coloured(PtySession& session, int row, int first_column,
                                             int last_column, int foreground, int background,
                                             int timeout_ms = default_deadline_ms);

// Pumps until nothing more has come for a moment: one screen update can reach
// the terminal in pieces, and a test that reads a value off the screen (rather
// than waiting for a known one) must see the whole of it.
void settle(PtySession& session);

// Pumps until the program has ended and its last output is on the screen.
testing::AssertionResult wait_exit(PtySession& session, int timeout_ms = default_deadline_ms);

// Pumps until the program is stopped (state T), as after Ctrl-Z.
testing::AssertionResult wait_stopped(PtySession& session, int timeout_ms = default_deadline_ms);

// Pumps until another process (not the program) has ended: gone, or a zombie.
testing::AssertionResult wait_ended(PtySession& session, pid_t pid, int timeout_ms = default_deadline_ms);

// Success when the reaped program ended with this exit code.
testing::AssertionResult exited_with(const PtySession& session, int code);

// Sends ESC, waits for the program to end and succeeds when it ended with the
// error exit's status 4.
testing::AssertionResult escape_gives_up(PtySession& session);

// Success when the reaped program was ended by this signal.
testing::AssertionResult killed_by(const PtySession& session, int signal_number);

// Changes the terminal's size as a window resize does; the kernel sends SIGWINCH.
void resize_terminal(PtySession& session, int rows, int columns);

// Blanks the emulator's own screen, so that only what the program sends from
// now on shows there (a repaint must bring everything back).
void forget_screen(PtySession& session);

// The terminal's settings as `stty -a` reports them on the slave side.
std::string stty_settings(PtySession& session);

// Success when the terminal is as a shell wants it back: line editing and echo
// on, the cursor visible, pastes without markers, and text written next in the
// default colours.
testing::AssertionResult terminal_given_back(PtySession& session);

// A row without its trailing blanks.
std::string trimmed_row(const VtermScreen& screen, int row);

// Rows first to last joined, each at its full width.
std::string rows_joined(const VtermScreen& screen, int first, int last);

// Stands for any colour in cells_coloured (the foreground of a blank cell never shows).
constexpr int any_colour = -2;

// Success when cells first_column to last_column of the row have these colours.
testing::AssertionResult cells_coloured(const VtermScreen& screen, int row, int first_column,
                                        int last_column, int foreground, int background);

// The screen as numbered rows, with the cursor, for failure messages.
std::string screen_dump(const VtermScreen& screen);

// The string repeated count times (the title bar is made of one repeated glyph).
std::string repeated(std::string_view text, int count);

// The time of day seconds from now in the programs' zone (UTC), as H:MM:SS.
std::string time_of_day_in(int seconds);
