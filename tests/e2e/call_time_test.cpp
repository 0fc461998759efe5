// Whole runs to the exit status on the real clock and on a faked one: a call
// at once, a countdown that arrives, one after a time ended by CR LF, one
// after the input ended, and one stopped after that, a time pasted and a
// countdown given up by a paste, one given up by a key, one whose process
// was stopped across the requested second, and one across midnight; and what
// a countdown second costs the system.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dial_fixture.h"
#include "editions.h"
#include "pty_harness.h"

namespace {

// Chooses the first entry, declines a script and waits for the time prompt.
void reach_time_prompt(PtySession& session, const Edition& edition) {
    take_entry_without_script(session, edition, "WHO='Ada Example'");
}

// A run of the edition on the sample directory in a fresh folder.
PtyLaunch sample_run(const TempDir& dir, const Edition& edition) {
    write_file(dir.file("phone.dir"), sample_directory(*edition.layout));
    return program_launch(edition.program, {"phone.dir"}, dir.path);
}

TEST(CallTime, EmptyTimeCallsNowAndGivesTheTerminalBack) {
    TempDir dir;
    PtySession session(sample_run(dir, edition20));
    ASSERT_NO_FATAL_FAILURE(reach_time_prompt(session, edition20));
    EXPECT_TRUE(wait_row_is(session, 7, "Press BSP to correct calling time."));
    EXPECT_TRUE(wait_row_is(session, 8, "      CR to call without waiting."));
    EXPECT_TRUE(wait_row_is(session, 9, "      ESC to exit with error."));

    send_keys(session, "\r");
    ASSERT_TRUE(wait_exit(session));
    EXPECT_TRUE(exited_with(session, 0));
    EXPECT_EQ(trimmed_row(session.screen, 12), "Requested time is NOW!!");
    EXPECT_TRUE(terminal_given_back(session));
}

TEST(Countdown, ArrivesTwoSecondsAhead) {
    TempDir dir;
    PtySession session(sample_run(dir, edition20));
    ASSERT_NO_FATAL_FAILURE(reach_time_prompt(session, edition20));

    std::string target = time_of_day_in(2);
    send_keys(session, target + "\r");
    ASSERT_TRUE(wait_row_is(session, 12, "Requested time: " + target));
    ASSERT_TRUE(wait_exit(session));
    EXPECT_TRUE(exited_with(session, 0));
    EXPECT_EQ(trimmed_row(session.screen, 14), "Time left in seconds: 00000000");
    EXPECT_EQ(session.screen.cursor_row(), 16);
    EXPECT_EQ(session.screen.cursor_column(), 1);
    EXPECT_TRUE(terminal_given_back(session));
}

// Enter as telnet clients, terminal servers and terminals in newline mode send
// it, CR LF or CR NUL in one write, is one key: the time typed with it starts
// the countdown, which its second byte would have given up, and the call is
// made on time.
TEST(Countdown, ArrivesAfterATimeEndedByCrLf) {
    for (const std::string& enter : {std::string("\r\n"), std::string("\r\0", 2)}) {
        SCOPED_TRACE(enter.size() == 2 && enter[1] == '\n' ? "CR LF" : "CR NUL");
        TempDir dir;
        PtySession session(sample_run(dir, edition20));
        ASSERT_NO_FATAL_FAILURE(reach_time_prompt(session, edition20));

        send_keys(session, time_of_day_in(2) + enter);
        ASSERT_TRUE(wait_exit(session));
        EXPECT_TRUE(exited_with(session, 0));
        EXPECT_EQ(trimmed_row(session.screen, 14), "Time left in seconds: 00000000");
    }
}

// Input that ends after the time was typed (printf 'yn12:30\r' |) has set the
// call up whole: its end gives nothing up, and the countdown goes on to the
// call, sleeping from second to second rather than looking at an input that
// has ended.
TEST(Countdown, ArrivesAfterTheInputEnded) {
    TempDir dir;
    PtyLaunch launch = faketime_launch("2026-06-01 12:29:55", sample_run(dir, edition20));
    launch.stdin_piped = true;
    launch.stdin_text = "yn12:30\r";
    PtySession session(launch);
    ASSERT_TRUE(wait_row_is(session, 12, "Requested time: 12:30:00"));
    ASSERT_TRUE(wait_row_contains(session, 14, "Time left in seconds: 0000000"));
    double start = cpu_seconds(session);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) pump(session, 50);
    EXPECT_LT(cpu_seconds(session) - start, 0.3) << "the countdown spins on the end of input";

    ASSERT_TRUE(wait_exit(session));
    EXPECT_TRUE(exited_with(session, 0));
    EXPECT_EQ(trimmed_row(session.screen, 14), "Time left in seconds: 00000000");
    EXPECT_EQ(session.screen.row_text(3).rfind("Time: 12:30:0", 0), 0u) << screen_dump(session.screen);
    EXPECT_EQ(session.screen.cursor_row(), 16);
    EXPECT_EQ(session.screen.cursor_column(), 1);
}

// A stop that comes in the countdown's sleep after the input has ended is
// acted on as in its wait for a key: the terminal given back, the program
// stopped, and on the resume the countdown drawn again and run to the call.
TEST(Countdown, StopsAndResumesAfterTheInputEnded) {
    TempDir dir;
    PtyLaunch launch = sample_run(dir, edition20);
    launch.as_job = true;
    launch.stdin_piped = true;
    launch.stdin_text = "yn" + time_of_day_in(6) + "\r";
    PtySession session(launch);
    ASSERT_TRUE(wait_row_contains(session, 14, "Time left in seconds: 0000000"));
    ASSERT_EQ(kill(session.program, SIGTSTP), 0);
    ASSERT_TRUE(wait_stopped(session));
    forget_screen(session);
    ASSERT_EQ(kill(session.program, SIGCONT), 0);
    ASSERT_TRUE(wait_row_contains(session, 14, "Time left in seconds: 0000000"));
    ASSERT_TRUE(wait_exit(session));
    EXPECT_TRUE(exited_with(session, 0));
}

// A pasted time is typed but never entered, its line end dropped: the prompt
// shows it and waits on. In the countdown a paste counts as a key and gives up.
TEST(CallTime, APasteIsTypedAtThePromptAndGivesUpTheCountdown) {
    TempDir dir;
    PtySession session(sample_run(dir, edition20));
    ASSERT_NO_FATAL_FAILURE(reach_time_prompt(session, edition20));

    send_keys(session, "\x1b[200~23:30\r\x1b[201~");
    ASSERT_TRUE(wait_row_is(session, 11, time_prompt + "23:30"));
    settle(session);
    EXPECT_EQ(trimmed_row(session.screen, 12), "") << "the paste was entered";
    send_keys(session, "\b" + time_of_day_in(3600) + "\r");
    ASSERT_TRUE(wait_row_contains(session, 14, "Time left in seconds: 0000"));
    send_keys(session, "\x1b[200~7\x1b[201~");
    ASSERT_TRUE(wait_exit(session));
    EXPECT_TRUE(exited_with(session, 4));
    EXPECT_EQ(trimmed_row(session.screen, 17), "Error exit (ERRORLEVEL=4)");
}

// The system calls the program makes over a while, one line each as strace
// attached to it writes them; none when strace may not attach.
std::vector<std::string> traced_calls(PtySession& session, int milliseconds) {
    char path[] = "/tmp/ringwait-trace-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0) return {};
    close(file);
    const std::string pid = std::to_string(session.program);
    const pid_t tracer = fork();
    if (tracer == 0) {
        execl(STRACE_PATH, "strace", "-qq", "-p", pid.c_str(), "-o", path, static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) pump(session, 50);
    kill(tracer, SIGINT);
    waitpid(tracer, nullptr, 0);
    std::vector<std::string> calls;
    std::ifstream trace(path);
    for (std::string line; std::getline(trace, line);)
        if (line.rfind("+++", 0) != 0 && line.rfind("---", 0) != 0) calls.push_back(line);
    unlink(path);
    return calls;
}

// A second of the countdown costs two system calls: the write of what changed
// and the one wait. Each thing more asked of the kernel would be paid every
// second of a countdown that may last a day.
TEST(CallTime, ACountdownSecondIsOneWriteAndOneWait) {
    TempDir dir;
    PtySession session(sample_run(dir, edition20));
    ASSERT_NO_FATAL_FAILURE(reach_time_prompt(session, edition20));
    send_keys(session, time_of_day_in(3600) + "\r");
    ASSERT_TRUE(wait_row_contains(session, 14, "Time left in seconds: 0000"));
    settle(session);
    const std::vector<std::string> calls = traced_calls(session, 3500);
    long waits = 0;
    for (const std::string& call : calls)
        if (call.rfind("ppoll(", 0) == 0 || call.rfind("restart_syscall(", 0) == 0) ++waits;
    if (waits == 0) GTEST_SKIP() << "strace may not attach";
    EXPECT_GE(waits, 3);
    std::string listed;
    for (const std::string& call : calls) listed += call.substr(0, 60) + "\n";
    EXPECT_LE(static_cast<long>(calls.size()), 2 * waits + 1) << listed;
    send_keys(session, "x");
    ASSERT_TRUE(wait_exit(session));
}

// A key during the countdown ends the run; the error text comes out in bright
// white below the count, and the last clock panel is bright white too.
TEST(Countdown, KeyGivesUpInBrightWhite) {
    TempDir dir;
    PtySession session(sample_run(dir, edition11));
    ASSERT_NO_FATAL_FAILURE(reach_time_prompt(session, edition11));

    send_keys(session, time_of_day_in(3600) + "\r");
    ASSERT_TRUE(wait_row_contains(session, 14, "Time left in seconds: 0000"));
    EXPECT_TRUE(wait_cells_coloured(session, 14, 1, 30, 14, 1));
    send_keys(session, "\r");
    ASSERT_TRUE(wait_exit(session));
    EXPECT_TRUE(exited_with(session, 4));
    EXPECT_EQ(trimmed_row(session.screen, 17), "Error exit (ERRORLEVEL=4)");
    EXPECT_TRUE(cells_coloured(session.screen, 17, 1, 25, 15, 1));
    EXPECT_TRUE(cells_coloured(session.screen, 2, 1, 5, 15, 1));
    EXPECT_TRUE(cells_coloured(session.screen, 3, 1, 5, 15, 1));
    EXPECT_TRUE(terminal_given_back(session));
}

// The process is frozen from before the requested second until after it; the
// second it missed still counts as arrival once it runs again.
TEST(Countdown, StoppedAcrossTheTargetStillArrives) {
    TempDir dir;
    PtySession session(sample_run(dir, edition20));
    ASSERT_NO_FATAL_FAILURE(reach_time_prompt(session, edition20));

    auto typed = std::chrono::system_clock::now();
    send_keys(session, time_of_day_in(4) + "\r");
    ASSERT_TRUE(wait_row_contains(session, 14, "Time left in seconds: 0000000"));
    ASSERT_EQ(kill(session.program, SIGSTOP), 0);
    ASSERT_TRUE(wait_stopped(session));
    // The requested second has ended by five seconds after it was typed.
    std::this_thread::sleep_until(typed + std::chrono::seconds(6));
    ASSERT_EQ(kill(session.program, SIGCONT), 0);

    ASSERT_TRUE(wait_exit(session));
    EXPECT_TRUE(exited_with(session, 0));
    EXPECT_EQ(trimmed_row(session.screen, 14), "Time left in seconds: 00000000");
}

TEST(Countdown, AcrossMidnightOnAFakedClock) {
    TempDir dir;
    PtySession session(faketime_launch("2026-12-31 23:59:56", sample_run(dir, edition11)));
    ASSERT_NO_FATAL_FAILURE(reach_time_prompt(session, edition11));
    EXPECT_TRUE(wait_row_contains(session, 2, "Date: Thursday - 12/31/126"));

    send_keys(session, "0:00:02\r");
    ASSERT_TRUE(wait_row_is(session, 12, "Requested time: 0:00:02"));
    ASSERT_TRUE(wait_row_contains(session, 14, "Time left in seconds: 0000000"));
    ASSERT_TRUE(wait_row_contains(session, 2, "Date: Friday - 1/01/127"));
    ASSERT_TRUE(wait_exit(session));
    EXPECT_TRUE(exited_with(session, 0));
    EXPECT_EQ(trimmed_row(session.screen, 14), "Time left in seconds: 00000000");
    EXPECT_EQ(session.screen.row_text(3).rfind("Time: 0:00:0", 0), 0u) << screen_dump(session.screen);
}

}  // namespace
