// The programs where the environment is unkind: standard descriptors closed,
// input that never pauses, a terminal that stops reading or takes nothing
// from the start, every ending signal in every phase, a start in the
// background or without a controlling terminal, a file-size limit, a
// terminal that sends reports and replies besides keys or was left in odd
// modes, and a locale that is not UTF-8.
#include <signal.h>

#include <chrono>
#include <thread>

#include "dial_fixture.h"
#include "editions.h"
#include "pty_harness.h"

namespace {


// A run of ringwait20 on the sample directory, with one script file to list.
PtyLaunch sample_run(const TempDir& dir) {
    write_file(dir.file("phone.dir"), sample_directory(release20));
    touch(dir.file("login.asp"));
    return program_launch(edition20.program, {"phone.dir"}, dir.path);
}

// Where a run stands when it is interrupted.
enum class Phase { dial_line, script_question, script_list, time_prompt, countdown, endless_input, frozen_output };

struct PhaseCase {
    Phase phase;
    const char* name;
    int cursor_row;  // where the shell's next output starts; 0 when the terminal cannot show it
};

void PrintTo(const PhaseCase& phase, std::ostream* out) { *out << phase.name; }

// Brings a session started by sample_run to the phase.
void reach(PtySession& session, Phase phase) {
    ASSERT_TRUE(wait_row_contains(session, 4, "Dial? [yn]"));
    if (phase == Phase::endless_input) return;  // the entries go by without a pause
    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));
    if (phase == Phase::dial_line) return;
    if (phase == Phase::frozen_output) {
        freeze_output(session);
        return;
    }
    send_keys(session, "y");
    ASSERT_TRUE(wait_row_contains(session, 5, "Do you want to add a script file? [Yn]"));
    if (phase == Phase::script_question) return;
    if (phase == Phase::script_list) {
        send_keys(session, "y");
        ASSERT_TRUE(wait_row_is(session, 5, "Select this command [yn] ==> LOGIN"));
        return;
    }
    send_keys(session, "n");
    ASSERT_TRUE(wait_row_is(session, 11, time_prompt));
    if (phase == Phase::time_prompt) return;
    send_keys(session, time_of_day_in(3600) + "\r");
    ASSERT_TRUE(wait_row_contains(session, 14, "Time left in seconds: 0000"));
}

class EndingSignal : public testing::TestWithParam<PhaseCase> {};

// Each ending signal ends the program at once by that signal in every phase,
// with the terminal given back, no error-exit text, and the cursor on a line
// of its own below the program's text. SIGUSR1 stands for the signals whose
// default action ends the process though the program has no use for them.
// The terminal answers no request for the cursor's position: an answer still
// on its way when the signal ends the program (the width probe's, with the
// first frame) meets the terminal's echo turned back on and shows below the
// program's text, which the program, ending at once, cannot stop.
TEST_P(EndingSignal, EndsTheProgramAtOnceAndGivesTheTerminalBack) {
    const PhaseCase& phase = GetParam();
    for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1}) {
        SCOPED_TRACE(strsignal(signal_number));
        TempDir dir;
        PtyLaunch launch = sample_run(dir);
        launch.cursor_reports = CursorReports::none;
        if (phase.phase == Phase::endless_input) launch.stdin_path = "/dev/zero";
        if (phase.phase == Phase::frozen_output) launch.stdout_to_pipe = true;
        PtySession session(launch);
        ASSERT_NO_FATAL_FAILURE(reach(session, phase.phase));
        Bytes before = read_file(dir.file("phone.dir"));

        ASSERT_EQ(kill(session.program, signal_number), 0);
        ASSERT_TRUE(wait_exit(session, 3000));
        EXPECT_TRUE(killed_by(session, signal_number));
        EXPECT_EQ(session.output.find(error_exit_text), std::string::npos) << screen_dump(session.screen);
        EXPECT_EQ(read_file(dir.file("phone.dir")), before);
        if (phase.cursor_row == 0) {
            // The terminal shows nothing more, but its modes are the shell's again.
            std::string settings = stty_settings(session);
            EXPECT_EQ(settings.find("-icanon"), std::string::npos) << settings;
            continue;
        }
        EXPECT_EQ(session.screen.cursor_row(), phase.cursor_row) << screen_dump(session.screen);
        EXPECT_EQ(session.screen.cursor_column(), 1) << screen_dump(session.screen);
        EXPECT_TRUE(terminal_given_back(session));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, EndingSignal,
                         testing::Values(PhaseCase{Phase::dial_line, "DialLine", 5},
                                         PhaseCase{Phase::script_list, "ScriptList", 6},
                                         PhaseCase{Phase::time_prompt, "TimePrompt", 12},
                                         PhaseCase{Phase::countdown, "Countdown", 15},
                                         PhaseCase{Phase::endless_input, "EndlessInput", 5},
                                         PhaseCase{Phase::frozen_output, "FrozenOutput", 0}),
                         [](const testing::TestParamInfo<PhaseCase>& param_info) { return param_info.param.name; });

// The shell command that runs the program with SIGHUP ignored, as nohup does.
const std::vector<std::string> hangup_ignored_prefix = {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" \"$@\""};

// A window closed, or a link dropped, hangs the terminal up: the end of input
// and SIGHUP reach the program in either order. Either way the run ends at
// once, by SIGHUP or with status 4, and the dial file stays as it was at that
// moment; under nohup (SIGHUP ignored) the end of input alone ends a
// dialogue, and the program neither writes nor waits on. (Under nohup the
// countdown goes on: see below.)
TEST(WindowClosed, EndsTheRunAndWritesNothingMore) {
    for (bool hangup_ignored : {false, true}) {
        for (const auto& [phase, where] : {std::pair{Phase::dial_line, "at the Dial line"},
                                           {Phase::script_question, "at the script question"},
                                           {Phase::script_list, "in the script list"},
                                           {Phase::time_prompt, "at the time prompt"},
                                           {Phase::countdown, "in the countdown"}}) {
            if (hangup_ignored && phase == Phase::countdown) continue;
            SCOPED_TRACE(std::string(hangup_ignored ? "SIGHUP ignored, " : "SIGHUP at its default, ") + where);
            TempDir dir;
            PtyLaunch launch = sample_run(dir);
            if (hangup_ignored)
                launch.command.insert(launch.command.begin(), hangup_ignored_prefix.begin(),
                                      hangup_ignored_prefix.end());
            PtySession session(launch);
            ASSERT_NO_FATAL_FAILURE(reach(session, phase));
            Bytes before = read_file(dir.file("phone.dir"));

            hang_up(session);
            ASSERT_TRUE(wait_exit(session, 5000));
            if (hangup_ignored)
                EXPECT_TRUE(exited_with(session, 4));
            else
                EXPECT_TRUE(killed_by(session, SIGHUP) || exited_with(session, 4));
            EXPECT_EQ(read_file(dir.file("phone.dir")), before);
        }
    }
}

// Under nohup a window closed in the countdown cancels nothing: the end of
// input is no key, so the call the user set up is still made on time.
TEST(WindowClosed, UnderNohupTheCountdownStillCalls) {
    TempDir dir;
    PtyLaunch launch = sample_run(dir);
    launch.command.insert(launch.command.begin(), hangup_ignored_prefix.begin(), hangup_ignored_prefix.end());
    PtySession session(launch);
    ASSERT_NO_FATAL_FAILURE(reach(session, Phase::time_prompt));
    send_keys(session, time_of_day_in(3) + "\r");
    ASSERT_TRUE(wait_row_contains(session, 14, "Time left in seconds: "));
    Bytes before = read_file(dir.file("phone.dir"));

    hang_up(session);
    ASSERT_TRUE(wait_exit(session, 8000));
    EXPECT_TRUE(exited_with(session, 0));
    EXPECT_EQ(read_file(dir.file("phone.dir")), before);
}

// The program's output piped to a reader that goes away: the signal that ends
// the program (SIGPIPE at its next write, or SIGTERM sent after the reader
// was killed) must not be lost to a second SIGPIPE raised by the restore's
// own writes, and the terminal's input modes are the shell's again
// afterwards, as stty -g tells before and after the run.
TEST(BrokenPipe, TheTerminalIsGivenBackAfterTheReaderWentAway) {
    // The shell script that runs the program ($1), with the modes before and after.
    auto around = [](const std::string& pipeline) { return "stty -g >before\n" + pipeline + "\nstty -g >after\n"; };
    const std::string scripts[] = {
        // head takes the start of the first frame and ends: SIGPIPE at the next write.
        around("\"$1\" phone.dir | head -c 10 >/dev/null"),
        // The reader is killed, then the program is sent SIGTERM.
        around("sh -c 'echo $$ >program.pid; exec \"$0\" phone.dir' \"$1\""
               " | sh -c 'echo $$ >reader.pid; exec sleep 60'"),
    };
    for (const std::string& script : scripts) {
        SCOPED_TRACE(script);
        TempDir dir;
        write_file(dir.file("phone.dir"), sample_directory(release20));
        write_file(dir.file("run.sh"), Bytes(script.begin(), script.end()));
        PtySession session(program_launch("/bin/sh", {"run.sh", edition20.program}, dir.path));
        auto appears = [&](const std::string& name) {
            for (int waited = 0; waited < default_deadline_ms && read_file(dir.file(name)).empty(); waited += 50)
                pump(session, 50);
            return !read_file(dir.file(name)).empty();
        };
        if (script.find("reader.pid") != std::string::npos) {
            ASSERT_TRUE(appears("program.pid") && appears("reader.pid"));
            pump(session, 300);  // the program takes the terminal over
            Bytes reader = read_file(dir.file("reader.pid"));
            Bytes program = read_file(dir.file("program.pid"));
            const pid_t reader_pid = std::stoi(std::string(reader.begin(), reader.end()));
            ASSERT_EQ(kill(reader_pid, SIGKILL), 0);
            ASSERT_TRUE(wait_ended(session, reader_pid));  // the pipe is broken from now on
            ASSERT_EQ(kill(std::stoi(std::string(program.begin(), program.end())), SIGTERM), 0);
        }
        ASSERT_TRUE(appears("after"));
        ASSERT_TRUE(appears("before"));
        EXPECT_EQ(read_file(dir.file("after")), read_file(dir.file("before")));
        ASSERT_TRUE(wait_exit(session));
    }
}

// The cursor after the two exits: on the row below the last text, or where the
// run left the text position when that is lower.
TEST(WayOut, ExitsLeaveTheCursorOnALineOfItsOwn) {
    {
        TempDir dir;
        PtySession session(program_launch(edition20.program, {"missing.dir"}, dir.path));
        ASSERT_TRUE(wait_exit(session));
        EXPECT_EQ(session.screen.cursor_row(), 8);
        EXPECT_EQ(session.screen.cursor_column(), 1);
    }
    {
        TempDir dir;
        PtySession session(sample_run(dir));
        ASSERT_NO_FATAL_FAILURE(reach(session, Phase::time_prompt));
        send_keys(session, "\r");
        ASSERT_TRUE(wait_exit(session));
        EXPECT_TRUE(exited_with(session, 0));
        EXPECT_EQ(trimmed_row(session.screen, 12), "Requested time is NOW!!");
        EXPECT_EQ(session.screen.cursor_row(), 13);
        EXPECT_EQ(session.screen.cursor_column(), 1);
    }
}

// A closed output is given /dev/null, so the dial file can never take its
// place: the screen goes nowhere and the run still works. (A closed input is
// the end of input: see the start-up tests.)
TEST(ClosedDescriptor, OutputClosedShowsNothingAndTheFileIsSafe) {
    for (const Edition* edition : {&edition20, &edition11}) {
        SCOPED_TRACE(edition->program);
        TempDir dir;
        Bytes original = sample_directory(*edition->layout);
        write_file(dir.file("phone.dir"), original);
        PtyLaunch launch = program_launch(edition->program, {"phone.dir"}, dir.path);
        launch.close_stdout = true;
        PtySession session(launch);
        ASSERT_TRUE(escape_gives_up(session));
        EXPECT_EQ(read_file(dir.file("phone.dir")), original);
        EXPECT_EQ(session.output.find("RINGWAIT"), std::string::npos);
    }
}

// Waiting costs next to nothing: over a few seconds at the Dial line and in
// the countdown the program uses far less than a tenth of a core, where a
// wait that does not block would use all of it.
TEST(Wait, BlocksInsteadOfPolling) {
    for (Phase phase : {Phase::dial_line, Phase::countdown}) {
        TempDir dir;
        PtySession session(sample_run(dir));
        ASSERT_NO_FATAL_FAILURE(reach(session, phase));
        double start = cpu_seconds(session);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < until) pump(session, 50);
        EXPECT_LT(cpu_seconds(session) - start, 0.3) << (phase == Phase::dial_line ? "at the Dial line" : "in the countdown");
        ASSERT_TRUE(escape_gives_up(session));
    }
}

// A terminal that stops reading holds up nothing but the screen: the countdown
// still arrives and the program ends with status 0.
TEST(FrozenTerminal, CountdownStillArrives) {
    TempDir dir;
    PtyLaunch launch = sample_run(dir);
    launch.stdout_to_pipe = true;
    PtySession session(launch);
    ASSERT_NO_FATAL_FAILURE(reach(session, Phase::time_prompt));
    send_keys(session, time_of_day_in(2) + "\r");
    ASSERT_TRUE(wait_row_contains(session, 14, "Time left in seconds: "));
    freeze_output(session);
    ASSERT_TRUE(wait_exit(session, 8000));
    EXPECT_TRUE(exited_with(session, 0));
}

// A terminal that takes nothing holds the exit up once, for the 2 s the last
// frame and the restore are given together: well under the 4 s that two
// such waits would take.
TEST(FrozenTerminal, HoldsTheExitUpForTwoSecondsAtMost) {
    TempDir dir;
    PtyLaunch launch = sample_run(dir);
    launch.stdout_to_pipe = true;
    PtySession session(launch);
    ASSERT_NO_FATAL_FAILURE(reach(session, Phase::frozen_output));
    send_keys(session, "\x1b");
    auto sent = std::chrono::steady_clock::now();
    while (!session.reaped && std::chrono::steady_clock::now() - sent < std::chrono::seconds(10)) pump(session, 20);
    auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    EXPECT_TRUE(exited_with(session, 4));
    EXPECT_LT(taken.count(), 3500);
}

// A terminal that takes no output from the start holds an ESC up no longer:
// the width probe never reaches it, so its answer is waited for only within
// the 2 s the program gives the terminal in all, well under the 3 s that a
// second's wait for it besides would take.
TEST(FrozenTerminal, FromTheStartHoldsTheExitUpForTwoSecondsAtMost) {
    TempDir dir;
    PtyLaunch launch = sample_run(dir);
    launch.output_suspended = true;
    auto started = std::chrono::steady_clock::now();
    PtySession session(launch);
    send_keys(session, "\x1b");
    while (!session.reaped && std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) pump(session, 20);
    auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    EXPECT_TRUE(exited_with(session, 4));
    EXPECT_EQ(session.output, "") << "the terminal took output";
    EXPECT_LT(taken.count(), 2700);
}

// Keys that arrive without a pause: a stop is acted on between them, and the
// run goes on after the resume until a signal ends it.
TEST(EndlessInput, StopAndResumeBetweenKeys) {
    TempDir dir;
    PtyLaunch launch = sample_run(dir);
    launch.stdin_path = "/dev/zero";
    launch.as_job = true;
    PtySession session(launch);
    ASSERT_TRUE(wait_row_contains(session, 4, "Dial? [yn]"));
    ASSERT_EQ(kill(session.program, SIGTSTP), 0);
    ASSERT_TRUE(wait_stopped(session, 3000));
    ASSERT_EQ(kill(session.program, SIGCONT), 0);
    ASSERT_TRUE(wait_row_contains(session, 4, "Dial? [yn]"));
    ASSERT_EQ(kill(session.program, SIGTERM), 0);
    ASSERT_TRUE(wait_exit(session, 3000));
    EXPECT_TRUE(killed_by(session, SIGTERM));
}

// Started in the background, the program stops when it takes the terminal
// over, as any program does; kill %1 (TERM, then CONT) ends it, and fg lets it run.
TEST(BackgroundJob, StopsUntilBroughtBackAndKillEndsIt) {
    {
        TempDir dir;
        PtyLaunch launch = sample_run(dir);
        launch.job_control = JobControl::background_job;
        PtySession session(launch);
        ASSERT_TRUE(wait_stopped(session));
        ASSERT_EQ(kill(session.program, SIGTERM), 0);
        ASSERT_EQ(kill(session.program, SIGCONT), 0);
        ASSERT_TRUE(wait_exit(session, 3000));
        EXPECT_TRUE(killed_by(session, SIGTERM));
        EXPECT_TRUE(terminal_given_back(session));
    }
    {
        TempDir dir;
        PtyLaunch launch = sample_run(dir);
        launch.job_control = JobControl::background_job;
        PtySession session(launch);
        ASSERT_TRUE(wait_stopped(session));
        bring_to_foreground(session);
        ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));
        send_keys(session, "n");
        ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Bob Sample'"));
        ASSERT_TRUE(escape_gives_up(session));
        EXPECT_TRUE(terminal_given_back(session));
    }
}

// Without a controlling terminal (setsid -w) the kernel discards a stop: the
// program gives the terminal back, takes it over again and carries on, the
// clock running, keys taken, and the countdown still arriving.
TEST(NoControllingTerminal, DiscardedStopCarriesOn) {
    TempDir dir;
    PtyLaunch launch = sample_run(dir);
    launch.job_control = JobControl::no_terminal;
    PtySession session(launch);
    ASSERT_NO_FATAL_FAILURE(reach(session, Phase::time_prompt));
    ASSERT_EQ(kill(session.program, SIGTSTP), 0);
    std::string clock = session.screen.row_text(3);
    ASSERT_TRUE(wait_until(session, "the clock to move on",
                           [&](const VtermScreen& screen) { return screen.row_text(3) != clock; }, 3000));
    send_keys(session, time_of_day_in(2) + "\r");
    ASSERT_TRUE(wait_row_contains(session, 14, "Time left in seconds: "));
    ASSERT_EQ(kill(session.program, SIGTSTP), 0);
    ASSERT_TRUE(wait_exit(session, 6000));
    EXPECT_TRUE(exited_with(session, 0));
    EXPECT_TRUE(terminal_given_back(session));
}

// A line, and how far apart the bytes of an arrow key come over it.
struct LineCase {
    const char* what;
    speed_t speed;
    std::vector<std::string> environment;
    int pause_ms;  // between the ESC and the rest of the key
    bool one_key;  // whether the program is to take them as one key
};

// Types ESC, then the rest of an arrow key after the pause, at the time
// prompt: one key is ignored there, while an ESC of its own gives up.
void type_split_arrow(const LineCase& line) {
    TempDir dir;
    PtyLaunch launch = sample_run(dir);
    launch.line_speed = line.speed;
    launch.environment = line.environment;
    PtySession session(launch);
    ASSERT_NO_FATAL_FAILURE(reach(session, Phase::time_prompt));
    send_keys(session, "\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(line.pause_ms));
    send_keys(session, "[A");
    if (line.one_key) {
        send_keys(session, "7");
        ASSERT_TRUE(wait_row_is(session, 11, std::string(time_prompt) + "7"));
        ASSERT_TRUE(escape_gives_up(session));
    } else {
        ASSERT_TRUE(wait_exit(session));
        EXPECT_TRUE(exited_with(session, 4));
    }
}

// Over a slow line the bytes of one key come apart. At 300 baud, where four
// characters take 133 ms, or with ESCDELAY=200 at any speed, an ESC and the
// rest of an arrow key 60 ms later are still the arrow key. At the usual
// speed a lone ESC is taken at once, so the rest of the key coming 300 ms
// later finds the run given up.
TEST(SlowLine, TheKeyWaitFitsTheLine) {
    const LineCase lines[] = {
        {"300 baud", B300, {}, 60, true},
        {"ESCDELAY=200", 0, {"ESCDELAY=200"}, 60, true},
        {"the usual speed", 0, {}, 300, false},
    };
    for (const LineCase& line : lines) {
        SCOPED_TRACE(line.what);
        type_split_arrow(line);
    }
}

// Under a file-size limit below the dial slot the write-back fails with its
// error, reported like any failed write: status 4, never a signal or 0.
TEST(FileSizeLimit, WriteBackFailureIsReported) {
    TempDir dir;
    PtyLaunch launch = sample_run(dir);
    launch.file_size_limit = 100;
    Bytes original = read_file(dir.file("phone.dir"));
    PtySession session(launch);
    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));
    send_keys(session, "yn");
    ASSERT_TRUE(wait_exit(session));
    EXPECT_TRUE(exited_with(session, 4));
    EXPECT_NE(rows_joined(session.screen, 5, 8).find("Cannot write PROCOMM dial file 'phone.dir': File too large."),
              std::string::npos)
        << screen_dump(session.screen);
    EXPECT_EQ(read_file(dir.file("phone.dir")), original);
    EXPECT_TRUE(terminal_given_back(session));
}

}  // namespace

namespace {

// Reports and replies a terminal sends besides keys (a mouse left reporting by
// an earlier program, answers to colour and status queries, strings of any
// length, longer than a read too) are taken whole and dropped: at the Dial
// line none of their bytes declines or takes an entry, at the time prompt
// none types a digit.
TEST(TerminalReports, NoPartOfThemArrivesAsKeys) {
    const std::string reports[] = {
        std::string("\x1b[M ") + static_cast<char>(32 + 57) + static_cast<char>(32 + 4),  // X10 click at column 57: a 'Y'
        "\x1b[<0;57;4M\x1b[<0;57;4m",                                                   // the same click as SGR 1006
        "\x1b]11;rgb:0000/0000/0000\x1b\\",                                              // a colour reply, ended by ST
        "\x1b]10;rgb:ffff/ffff/ffff\x07",                                                // one ended by BEL
        "\x1bP1$r0m\x1b\\",                                                              // a DCS status reply
        "\x1b[" + std::string(40, '1') + ";2y",                                          // a CSI longer than 32 bytes
        "\xc2\x9b" "?62;1c" "\xc2\x9d" "0;title\xc2\x9c",                                // C1 forms, as UTF-8 sends them
        "\x1b]0;" + std::string(4200, 'x') + "y\x1b\\",                                      // a title longer than a read
    };
    std::string all;
    for (const std::string& report : reports) all += report;

    TempDir dir;
    PtySession session(sample_run(dir));
    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));
    send_keys(session, all);
    settle(session);
    send_keys(session, "n");
    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Bob Sample'")) << "a report declined or took an entry";
    send_keys(session, "yn");
    ASSERT_TRUE(wait_row_is(session, 11, time_prompt));
    send_keys(session, all + "7");
    ASSERT_TRUE(wait_row_is(session, 11, std::string(time_prompt) + "7"));
    ASSERT_TRUE(escape_gives_up(session));
}

// Modes an earlier program left on are switched off at start: insert mode
// would pile the clock's digits up, origin mode with a scroll region would
// move the whole screen down and cut it off.
TEST(LeftoverModes, AreSwitchedOffAtStart) {
    TempDir dir;
    PtyLaunch launch = sample_run(dir);
    launch.terminal_prelude = "\x1b[4h\x1b[5;20r\x1b[?6h\x1b(0";
    PtySession session(launch);
    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));
    ASSERT_TRUE(wait_row_is(session, 1, title_bar(edition20)));
    std::string clock = trimmed_row(session.screen, 3);
    ASSERT_TRUE(wait_until(session, "the clock to tick twice", [&](const VtermScreen& screen) {
        std::string now = trimmed_row(screen, 3);
        if (now == clock) return false;
        clock = now;
        return true;
    }));
    ASSERT_TRUE(wait_until(session, "the clock to tick again",
                           [&](const VtermScreen& screen) { return trimmed_row(screen, 3) != clock; }));
    settle(session);
    std::string time_line = trimmed_row(session.screen, 3);
    EXPECT_TRUE(time_line.size() == 13 || time_line.size() == 14) << screen_dump(session.screen);
    EXPECT_EQ(trimmed_row(session.screen, 2).rfind("Date: ", 0), 0u) << screen_dump(session.screen);
    ASSERT_TRUE(escape_gives_up(session));
}

// In a locale that is not UTF-8 every cell goes out as one byte: ASCII
// look-alikes where the set has nothing better, never a control byte, and
// never a byte the terminal would take for the start of a UTF-8 character.
TEST(Locale, NotUtf8GivesOneBytePerCell) {
    TempDir dir;
    Bytes directory = sample_directory(release20);
    put_entry(directory, release20, 1, "Caf\x82 Noir", "555-0163", "ADA");
    write_file(dir.file("phone.dir"), directory);
    PtyLaunch launch = program_launch(edition20.program, {"phone.dir"}, dir.path);
    launch.environment = {"LANG=C"};
    PtySession session(launch);
    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Caf"));
    settle(session);
    EXPECT_EQ(session.screen.row_text(1),
              std::string(29, '=') + " RINGWAIT Release 2.0 " + std::string(29, '='));
    EXPECT_EQ(trimmed_row(session.screen, 4), "Dial? [yn] WHO='Cafe Noir' @(555-0163) ASP(ADA)");
    send_keys(session, "n");
    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Bob Sample'"));
    send_keys(session, "n");
    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Cy Placeholder'"));
    ASSERT_TRUE(escape_gives_up(session));
    for (unsigned char byte : session.output)
        ASSERT_LT(byte, 0x80) << "a byte that is not ASCII reached a terminal that is not UTF-8";
    EXPECT_EQ(session.output_at_report, std::string::npos) << "one byte a cell needs no width probe";
}

}  // namespace
