// Keys at the edges of a run, on a real terminal: a paste that the run gives
// up at is read to its end, so none of it is left for the shell; a control
// byte inside a paste is text, not a signal key; an ESC sent together with
// the next key (tmux, Alt) is still the ESC key; an Enter's LF that comes
// late is still part of it; and the width probe goes out on a refusal too,
// its answer read before the shell gets the terminal, a stop included, and
// on a line that holds the probe back its second counts from when the
// terminal has taken it. Input that fails to read ends like input at its end.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dial_fixture.h"
#include "editions.h"
#include "pty_harness.h"

namespace {

using std::chrono::milliseconds;

// The terminal as the shell that gets it next holds it: what the program
// left unread can be read back from here once it has ended or stopped.
struct ShellSide {
    int fd;
    explicit ShellSide(const PtySession& session) : fd(open(session.slave_path.c_str(), O_RDWR | O_NOCTTY)) {}
    ~ShellSide() { close(fd); }
    ShellSide(const ShellSide&) = delete;
    ShellSide& operator=(const ShellSide&) = delete;

    // What the shell would read: all the terminal's unread input, a line or
    // not. The terminal is left out of line editing.
    std::string unread() const {
        termios modes{};
        if (tcgetattr(fd, &modes) != 0) return "(no terminal)";
        modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        modes.c_cc[VMIN] = 0;
        modes.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &modes);
        std::string left;
        char bytes[4096];
        for (ssize_t n; (n = read(fd, bytes, sizeof bytes)) > 0;) left.append(bytes, static_cast<std::size_t>(n));
        return left;
    }
};

// Pumps for the whole time, whatever comes meanwhile: a pump alone ends as
// soon as the program writes (the clock panel does every second).
void pump_for(PtySession& session, int ms) {
    const auto until = std::chrono::steady_clock::now() + milliseconds(ms);
    for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now())
        pump(session, static_cast<int>(std::min<long>(20, std::chrono::ceil<milliseconds>(until - now).count())));
}

// Types the pieces with a pause between them, as a terminal sends a paste in
// several writes, and goes on only while the program may still read them:
// a piece the program leaves unread is left for the shell, which the test
// then sees.
void type_in_pieces(PtySession& session, const std::vector<std::string>& pieces, int pause_ms) {
    for (const std::string& piece : pieces) {
        for (std::size_t done = 0; done < piece.size();) {
            const ssize_t n = write(session.master, piece.data() + done, piece.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (session.reaped) {
                return;
            } else {
                pump(session, 10);
            }
        }
        pump_for(session, pause_ms);
    }
}

// A run of the edition on the sample directory in a fresh folder.
PtyLaunch sample_run(const TempDir& dir, std::vector<std::string> environment = {}) {
    write_file(dir.file("phone.dir"), sample_directory(release20));
    PtyLaunch launch = program_launch(edition20.program, {"phone.dir"}, dir.path);
    launch.environment = std::move(environment);
    return launch;
}

// Chooses the first entry and declines a script.
void reach_time_prompt(PtySession& session) {
    take_entry_without_script(session, edition20, "WHO='Ada Example'");
}

// Then enters a time an hour off.
void reach_countdown(PtySession& session) {
    ASSERT_NO_FATAL_FAILURE(reach_time_prompt(session));
    send_keys(session, time_of_day_in(3600) + "\r");
    ASSERT_TRUE(wait_row_contains(session, 14, "Time left in seconds: 0000"));
}

// Lines a shell would run, pasted with the markers of a bracketed paste.
std::string shell_lines(std::size_t length) {
    std::string text;
    while (text.size() < length) text += "touch PWNED\r";
    return text;
}

// A paste gives the countdown up at its start marker; the rest of it, long or
// in writes of its own, is read to its end marker (in each of its forms)
// before the terminal is handed back. A paste whose end never comes is over
// after its pause.
TEST(PasteTail, NoPartOfAPasteIsLeftForTheShell) {
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"longer than a read, in one write", {"\x1b[200~" + shell_lines(9000) + "\x1b[201~"}},
        {"markers and text in writes of their own", {"\x1b[200~", "touch PWNED\r", "\x1b[201~"}},
        {"text cut by a pause", {"\x1b[200~touch ", "PWNED\r\x1b[201~"}},
        {"the 8-bit end marker", {"\x1b[200~", "touch PWNED\r", "\x9b" "201~"}},
        {"its UTF-8 form", {"\x1b[200~", "touch PWNED\r", "\xc2\x9b" "201~"}},
        {"an end marker inside the text", {"\x1b[200~", "a\x1b[200~b\x1b[201~", "touch PWNED\r", "\x1b[201~"}},
        {"no end marker", {"\x1b[200~", "touch PWNED\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        PtySession session(sample_run(dir));
        ShellSide shell(session);
        ASSERT_NO_FATAL_FAILURE(reach_countdown(session));
        type_in_pieces(session, c.pieces, 150);
        ASSERT_TRUE(wait_exit(session));
        EXPECT_TRUE(exited_with(session, 4));
        EXPECT_TRUE(terminal_given_back(session));
        EXPECT_EQ(shell.unread(), "");
    }
}

// Raw mode reads the signal keys as bytes: inside a paste at the Dial line
// they are pasted text, dropped with the rest, and the run goes on; typed,
// each acts as its signal (Ctrl-C is tested with the terminal's give-back).
TEST(SignalKeys, AreTextInAPasteAndSignalsWhenTyped) {
    TempDir dir;
    PtySession session(sample_run(dir));
    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));
    send_keys(session, "\x1b[200~x\x03y\x1c\x1a\x1b[201~");
    settle(session);
    ASSERT_FALSE(session.reaped) << "a control byte in a paste ended the run";
    send_keys(session, "n");
    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Bob Sample'"));
    EXPECT_NE(stty_settings(session).find("-isig"), std::string::npos) << "the signal keys act on a paste";

    send_keys(session, std::string(20, 'n') + "\x1c");  // after more keys than are decoded at once
    ASSERT_TRUE(wait_exit(session));
    EXPECT_TRUE(killed_by(session, SIGQUIT));
    EXPECT_TRUE(terminal_given_back(session));
}

// An ESC that the next key follows at once in the same write (tmux with its
// escape time, a terminal that sends Alt as an ESC before the key) is the ESC
// key, and so is one whose sequence Enter cuts short (ESC O Enter): it gives
// the run up wherever it comes, and a call is never made.
TEST(MergedEscape, IsTheEscKeyAndGivesUp) {
    for (const char* after : {"\r", "n", "y", "1", "O\r"}) {
        SCOPED_TRACE(std::string("ESC then ") + (after[0] == '\r' ? "Enter" : after[0] == 'O' ? "O, Enter" : after));
        TempDir dir;
        PtySession countdown(sample_run(dir));
        ASSERT_NO_FATAL_FAILURE(reach_countdown(countdown));
        send_keys(countdown, std::string("\x1b") + after);
        ASSERT_TRUE(wait_exit(countdown));
        EXPECT_TRUE(exited_with(countdown, 4));

        TempDir other;
        PtySession dial_line(sample_run(other));
        ASSERT_TRUE(wait_row_contains(dial_line, 4, "WHO='Ada Example'"));
        send_keys(dial_line, std::string("\x1b") + after);
        ASSERT_TRUE(wait_exit(dial_line));
        EXPECT_TRUE(exited_with(dial_line, 4));
    }
}

// ESCDELAY set below the floor (as vim and tmux users set it) does not cut a
// key split by a short pause in two, and CR and LF a moment apart stay one
// Enter: the time entered starts the countdown, which an Enter would end.
TEST(EscapeTime, EscdelayOnlyLengthensIt) {
    TempDir dir;
    PtySession session(sample_run(dir, {"ESCDELAY=0"}));
    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));
    type_in_pieces(session, {"\x1b", "[B"}, 15);  // Down, split: a key that does nothing here
    pump(session, 300);
    ASSERT_FALSE(session.reaped) << "the ESC of a split Down gave up";
    send_keys(session, "y");
    ASSERT_TRUE(wait_row_contains(session, 5, edition20.script_question));
    send_keys(session, "n");
    ASSERT_TRUE(wait_row_is(session, 11, time_prompt));
    type_in_pieces(session, {time_of_day_in(3600) + "\r", "\n"}, 15);
    ASSERT_TRUE(wait_row_contains(session, 14, "Time left in seconds: 0000"));
    pump(session, 300);
    EXPECT_FALSE(session.reaped) << "the LF gave the countdown up";
    ASSERT_TRUE(escape_gives_up(session));
}

// The LF or NUL of an Enter that a slow link brings long after its CR is
// still part of that Enter: after a time it leaves the countdown counting,
// and after a refused entry it is no empty Enter, which would call at once.
TEST(LateLineFeed, IsPartOfTheEnterBeforeIt) {
    for (const std::string& second : {std::string("\n"), std::string(1, '\0')}) {
        SCOPED_TRACE(second == "\n" ? "LF" : "NUL");
        TempDir dir;
        PtySession countdown(sample_run(dir));
        ASSERT_NO_FATAL_FAILURE(reach_countdown(countdown));
        pump_for(countdown, 200);
        send_keys(countdown, second);
        pump_for(countdown, 300);
        EXPECT_FALSE(countdown.reaped) << "the late second byte gave the countdown up";
        EXPECT_EQ(trimmed_row(countdown.screen, 17), "");
        ASSERT_TRUE(escape_gives_up(countdown));

        TempDir other;
        PtySession refused(sample_run(other));
        ASSERT_NO_FATAL_FAILURE(reach_time_prompt(refused));
        send_keys(refused, "24\r");
        ASSERT_TRUE(wait_row_contains(refused, 12, "Time invalid, please reenter."));
        pump_for(refused, 200);
        send_keys(refused, second);
        pump_for(refused, 300);
        EXPECT_FALSE(refused.reaped) << "the late second byte called at once";
        EXPECT_TRUE(wait_row_contains(refused, 12, "Time invalid, please reenter."));
        ASSERT_TRUE(escape_gives_up(refused));
    }
}

// The keypad left in application mode by another program sends its digits as
// ESC O p to ESC O y and Enter as ESC O M: a time is typed and entered on it
// (the colons, which the keypad lacks, typed on the keyboard).
// The program switches the keypad's mode off at start as well.
TEST(Keypad, InApplicationModeTypesATime) {
    TempDir dir;
    PtySession session(sample_run(dir));
    ASSERT_NO_FATAL_FAILURE(reach_time_prompt(session));
    send_keys(session, "\x1bOr:\x1bOs\x1bOy:\x1bOp\x1bOq\x1bOM");  // 2:39:01 and Enter
    ASSERT_TRUE(wait_row_is(session, 12, "Requested time: 2:39:01"));
    ASSERT_TRUE(escape_gives_up(session));
    EXPECT_NE(session.output.find("\x1b>"), std::string::npos) << "the keypad's mode was left on";
}

// A run that ends before its first key (a missing file) sends the probe with
// its refusal, takes the answer, repaints with the look-alikes for a terminal
// that draws ambiguous glyphs two cells wide, and leaves no answer for the
// shell, even a late one.
TEST(RefusalProbe, TheRefusalScreenIsProbedAndTheAnswerRead) {
    for (CursorReports reports : {CursorReports::two_cells, CursorReports::late}) {
        SCOPED_TRACE(reports == CursorReports::late ? "a late answer" : "two cells");
        TempDir dir;
        PtyLaunch launch = program_launch(edition20.program, {"missing.dir"}, dir.path);
        launch.cursor_reports = reports;
        PtySession session(launch);
        ShellSide shell(session);
        ASSERT_TRUE(wait_exit(session));
        EXPECT_NE(session.output_at_report, std::string::npos) << "no probe";
        EXPECT_TRUE(exited_with(session, 4));
        if (reports == CursorReports::two_cells) {
            EXPECT_EQ(trimmed_row(session.screen, 1), std::string(29, '=') + " RINGWAIT Release 2.0 " + std::string(29, '='));
        }
        EXPECT_EQ(trimmed_row(session.screen, 4), "Input PROCOMM dial file 'missing.dir' does not exist.");
        ASSERT_TRUE(wait_until(session, "the late answer to go out",
                               [&](const VtermScreen&) { return session.late_answer.empty(); }));
        pump(session, 100);
        EXPECT_TRUE(terminal_given_back(session));
        EXPECT_EQ(shell.unread(), "");
    }
}

// Ctrl-Z right after the probe went out: the answer on its way is read before
// the program stops, so the shell that holds the terminal meanwhile never
// gets it.
TEST(RefusalProbe, AStopLeavesNoAnswerForTheShell) {
    TempDir dir;
    PtyLaunch launch = sample_run(dir);
    launch.as_job = true;
    launch.cursor_reports = CursorReports::late;
    PtySession session(launch);
    ShellSide shell(session);
    ASSERT_TRUE(wait_until(session, "the probe", [&](const VtermScreen&) {
        return session.output_at_report != std::string::npos;
    }));
    send_keys(session, "\x1a");
    ASSERT_TRUE(wait_stopped(session));
    ASSERT_TRUE(session.late_answer.empty()) << "stopped before the answer came";
    pump(session, 100);
    EXPECT_EQ(shell.unread(), "");
    ASSERT_EQ(kill(session.program, SIGCONT), 0);
    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));
    ASSERT_TRUE(escape_gives_up(session));
}

// How long a slow line holds the first frame back, from the start: well past
// the probe's second, and within the 2 s a terminal that takes nothing is
// given before the output is dropped.
constexpr int line_held_ms = 1500;

// A run on a terminal whose line holds the first frame, and the probe after
// it, back for line_held_ms; the terminal answers the probe as told once it
// gets it.
PtyLaunch slow_line_run(const TempDir& dir, CursorReports reports) {
    PtyLaunch launch = sample_run(dir);
    launch.output_suspended = true;
    launch.cursor_reports = reports;
    return launch;
}

// The probe's second counts from when the terminal has taken the probe, not
// from when it was written: a terminal that draws ambiguous glyphs two cells
// wide, behind a line that held the probe back longer than that, still gets
// the look-alikes.
TEST(SlowLineProbe, ATwoCellTerminalStillGetsTheLookAlikes) {
    TempDir dir;
    PtySession session(slow_line_run(dir, CursorReports::two_cells));
    pump_for(session, line_held_ms);
    ASSERT_EQ(session.output, "") << "the line let output through";
    resume_output(session);
    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));
    EXPECT_TRUE(wait_row_is(session, 1, std::string(29, '=') + " RINGWAIT Release 2.0 " + std::string(29, '=')));
    EXPECT_NE(session.output_at_report, std::string::npos) << "no probe";
    ASSERT_TRUE(escape_gives_up(session));
}

// The run ends, or stops, while the probe is held back on the line: the
// answer, which comes back only after the line has carried the probe, is
// read before the terminal is handed to the shell.
TEST(SlowLineProbe, AnAnswerStillToComeIsNotLeftForTheShell) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "Ctrl-Z" : "ESC");
        TempDir dir;
        PtyLaunch launch = slow_line_run(dir, CursorReports::late);
        launch.as_job = stop;
        PtySession session(launch);
        ShellSide shell(session);
        pump_for(session, 300);
        send_keys(session, stop ? "\x1a" : "\x1b");
        pump_for(session, line_held_ms - 300);
        ASSERT_EQ(session.output, "") << "the line let output through";
        resume_output(session);
        if (stop) {
            ASSERT_TRUE(wait_stopped(session));
        } else {
            ASSERT_TRUE(wait_exit(session));
            EXPECT_TRUE(exited_with(session, 4));
        }
        ASSERT_TRUE(wait_until(session, "the probe and its late answer", [&](const VtermScreen&) {
            return session.output_at_report != std::string::npos && session.late_answer.empty();
        }));
        pump(session, 100);
        EXPECT_EQ(session.output.find("2;2R"), std::string::npos) << "the answer was echoed for the shell";
        EXPECT_EQ(shell.unread(), "");
        if (stop) {
            ASSERT_EQ(kill(session.program, SIGCONT), 0);
            ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));
            ASSERT_TRUE(escape_gives_up(session));
        }
    }
}

// Input that fails to read (a directory given as input, `< /`) is the end of
// input: the run gives up at once with status 4 instead of spinning on it.
TEST(ReadError, IsTheEndOfInput) {
    TempDir dir;
    PtyLaunch launch = sample_run(dir);
    launch.stdin_path = "/";
    PtySession session(launch);
    ASSERT_TRUE(wait_exit(session));
    EXPECT_TRUE(exited_with(session, 4));
}

}  // namespace
