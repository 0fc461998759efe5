// The programs on a real terminal from start to their first exits: the frame
// in its colours at several terminal sizes, the refusals of a dial file that
// cannot be opened or used, and the terminal given back to the shell on every
// way out (both exits, Ctrl-C, Ctrl-Z and resume, the end of input).
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "dial_fixture.h"
#include "editions.h"
#include "pty_harness.h"

namespace {

// The Dial line of the sample directory's first entry, as the given number of columns show it.
std::string first_dial_line(const Edition& edition) {
    return std::string("Dial? [yn] WHO='Ada Example' @(555-0101) ") + edition.script_tag + "(ADA)";
}

TEST(Frame, EachEditionDrawsTitleBarAndClockOnBlue) {
    for (const Edition* edition : {&edition20, &edition11}) {
        SCOPED_TRACE(edition->program);
        TempDir dir;
        write_file(dir.file("phone.dir"), sample_directory(*edition->layout));
        PtySession session(faketime_launch(
            "2026-03-05 09:07:03", program_launch(edition->program, {"phone.dir"}, dir.path)));

        ASSERT_TRUE(wait_row_is(session, 4, first_dial_line(*edition)));
        // The first frame may come in pieces: wait until all of it is there.
        std::string bar = title_bar(*edition);
        EXPECT_TRUE(wait_until(session, "the whole frame", [&](const VtermScreen& screen) {
            for (int row = 2; row <= 25; ++row)
                if (!cells_coloured(screen, row, 1, 80, any_colour, 1)) return false;
            return screen.row_text(1) == bar;
        }));
        const VtermScreen& screen = session.screen;
        EXPECT_EQ(screen.row_text(1), bar);
        EXPECT_TRUE(cells_coloured(screen, 1, 1, 80, 4, 7));
        EXPECT_EQ(trimmed_row(screen, 2), "Date: Thursday - 3/05/126");
        EXPECT_TRUE(cells_coloured(screen, 2, 1, 25, 7, 1));
        EXPECT_EQ(screen.row_text(3).rfind("Time: 9:07:0", 0), 0u) << screen_dump(screen);
        EXPECT_TRUE(cells_coloured(screen, 3, 1, 13, 7, 1));
        EXPECT_TRUE(cells_coloured(screen, 4, 1, 80, 7, 1));
        for (int row = 2; row <= 25; ++row)
            EXPECT_TRUE(cells_coloured(screen, row, 1, 80, any_colour, 1)) << "row " << row;

        ASSERT_TRUE(escape_gives_up(session));
    }
}

// A smaller terminal shows the part of the 80x25 screen that fits, without a
// wrapped or scrolled row; a larger one has it at the top left and nothing else.
TEST(Frame, TerminalSizesOtherThan80x25) {
    TempDir dir;
    write_file(dir.file("phone.dir"), sample_directory(release20));
    std::string bar = title_bar(edition20);
    std::string bar_60 = repeated("\u2550", 29) + " RINGWAIT Release 2.0 " + repeated("\u2550", 9);
    std::string dial = first_dial_line(edition20);
    {
        PtyLaunch small = program_launch(edition20.program, {"phone.dir"}, dir.path);
        small.rows = 12;
        small.columns = 60;
        PtySession session(small);
        ASSERT_TRUE(wait_row_is(session, 4, dial.substr(0, 60)));
        ASSERT_TRUE(wait_cells_coloured(session, 12, 1, 60, any_colour, 1));  // the last row drawn
        EXPECT_TRUE(wait_row_is(session, 1, bar_60));
        EXPECT_TRUE(wait_row_contains(session, 2, "Date: "));
        EXPECT_EQ(session.screen.row_text(2).rfind("Date: ", 0), 0u) << screen_dump(session.screen);
        EXPECT_EQ(trimmed_row(session.screen, 5), "");
        ASSERT_TRUE(escape_gives_up(session));
    }
    {
        PtyLaunch large = program_launch(edition20.program, {"phone.dir"}, dir.path);
        large.rows = 30;
        large.columns = 100;
        PtySession session(large);
        ASSERT_TRUE(wait_row_is(session, 4, dial));
        ASSERT_TRUE(wait_cells_coloured(session, 25, 1, 80, any_colour, 1));
        EXPECT_TRUE(wait_row_is(session, 1, bar));
        EXPECT_TRUE(cells_coloured(session.screen, 1, 81, 100, any_colour, -1));
        EXPECT_TRUE(cells_coloured(session.screen, 26, 1, 100, any_colour, -1));
        ASSERT_TRUE(escape_gives_up(session));
    }
}

// The emulator's screen is blanked right after each resize, so the frame can
// only come back through a full repaint by the program.
TEST(Frame, ResizeRepaintsEverything) {
    TempDir dir;
    write_file(dir.file("phone.dir"), sample_directory(release20));
    PtySession session(program_launch(edition20.program, {"phone.dir"}, dir.path));
    std::string dial = first_dial_line(edition20);
    ASSERT_TRUE(wait_row_is(session, 4, dial));

    resize_terminal(session, 20, 60);
    forget_screen(session);
    ASSERT_TRUE(wait_row_is(session, 4, dial.substr(0, 60)));
    EXPECT_TRUE(wait_row_contains(session, 1, repeated("\u2550", 29) + " RINGWAIT"));
    EXPECT_TRUE(wait_row_contains(session, 2, "Date: "));
    EXPECT_TRUE(wait_cells_coloured(session, 20, 1, 60, any_colour, 1));

    resize_terminal(session, 30, 100);
    forget_screen(session);
    ASSERT_TRUE(wait_row_is(session, 4, dial));
    EXPECT_TRUE(wait_row_is(session, 1, title_bar(edition20)));
    EXPECT_TRUE(wait_cells_coloured(session, 25, 1, 80, any_colour, 1));

    ASSERT_TRUE(escape_gives_up(session));
}

struct Refusal {
    const Edition* edition;
    const char* what;
    std::vector<std::string> arguments;
    Bytes book;           // what book.dir holds
    std::string message;  // row 4
};

// Every refusal before the first dialogue, in both editions: no file named,
// one that cannot be opened (each cause tells the same), one of the wrong size
// and one with no entry to offer. The folder holds book.dir, a folder and a FIFO.
std::vector<Refusal> refusals() {
    std::vector<Refusal> cases;
    for (const Edition* edition : {&edition20, &edition11}) {
        const Edition& other = edition == &edition20 ? edition11 : edition20;
        Bytes sample = sample_directory(*edition->layout);
        Bytes one_short(sample.begin(), sample.end() - 1);
        Bytes nothing_to_offer = blank_directory(*edition->layout);
        put_entry(nothing_to_offer, *edition->layout, 0, "Old Slot", "555-0000", "OLDSCRPT");
        put_entry(nothing_to_offer, *edition->layout, 99, "Out Of Range", "555-0999", "");  // never offered
        const std::string missing = "Input PROCOMM dial file 'missing.dir' does not exist.";
        const std::string wrong_size =
            std::string("Input PROCOMM dial file 'book.dir' is not a Release ") + edition->release + " dial file.";
        cases.insert(cases.end(), {
            {edition, "no argument", {}, sample, "Input PROCOMM dial file cannot be NULL."},
            {edition, "a missing file", {"missing.dir"}, sample, missing},
            {edition, "a missing folder", {"nowhere/book.dir"}, sample,
             "Input PROCOMM dial file 'nowhere/book.dir' does not exist."},
            {edition, "a folder", {"folder"}, sample, "Input PROCOMM dial file 'folder' does not exist."},
            {edition, "a FIFO", {"pipe.dir"}, sample, "Input PROCOMM dial file 'pipe.dir' does not exist."},
            {edition, "an empty argument", {""}, sample, "Input PROCOMM dial file '' does not exist."},
            {edition, "line ends in the path, shown as glyphs", {"a\nb\r.dir"}, sample,
             "Input PROCOMM dial file 'a\u25d9b\u266a.dir' does not exist."},
            {edition, "extra arguments", {"missing.dir", "book.dir", "--help"}, sample, missing},
            {edition, "one byte short", {"book.dir"}, one_short, wrong_size},
            {edition, "the other release's file", {"book.dir"}, sample_directory(*other.layout), wrong_size},
            {edition, "no entry among 1 to 98 in use", {"book.dir"}, nothing_to_offer,
             "No entry to dial in PROCOMM dial file 'book.dir'."},
        });
    }
    cases.push_back({&edition11, "an empty file", {"book.dir"}, {},
                     "Input PROCOMM dial file 'book.dir' is not a Release 1.1 dial file."});
    return cases;
}

TEST(Refusal, ToldOnRow4ThenTheErrorExitWithTheFileUntouched) {
    for (const Refusal& refusal : refusals()) {
        SCOPED_TRACE(std::string(refusal.edition->program) + ": " + refusal.what);
        TempDir dir;
        write_file(dir.file("book.dir"), refusal.book);
        ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
        ASSERT_EQ(mkfifo(dir.file("pipe.dir").c_str(), 0600), 0);
        PtySession session(program_launch(refusal.edition->program, refusal.arguments, dir.path));

        ASSERT_TRUE(wait_exit(session));
        expect_refused(ended_run(session), refusal.message);
        EXPECT_EQ(session.screen.row_text(1), title_bar(*refusal.edition));
        EXPECT_EQ(session.screen.cursor_row(), 8);
        EXPECT_EQ(session.screen.cursor_column(), 1);
        EXPECT_TRUE(terminal_given_back(session));
        EXPECT_EQ(read_file(dir.file("book.dir")), refusal.book);
    }
}

TEST(Refusal, PathWiderThanTheScreenIsWrittenWhole) {
    TempDir dir;
    std::string name = std::string(150, 'p') + ".dir";
    PtySession session(program_launch(edition20.program, {name}, dir.path));
    ASSERT_TRUE(wait_exit(session));

    std::string message = "Input PROCOMM dial file '" + name + "' does not exist.";
    ASSERT_EQ(message.size(), 196u);  // rows 4 and 5 whole, 36 characters on row 6
    expect_refused(ended_run(session), message);
    EXPECT_EQ(trimmed_row(session.screen, 6), message.substr(160));
}

TEST(TerminalGivenBack, AfterCtrlC) {
    TempDir dir;
    write_file(dir.file("phone.dir"), sample_directory(release20));
    PtySession session(program_launch(edition20.program, {"phone.dir"}, dir.path));
    ASSERT_TRUE(wait_row_contains(session, 4, "Dial? [yn]"));

    send_keys(session, "\x03");
    ASSERT_TRUE(wait_exit(session));
    EXPECT_TRUE(killed_by(session, SIGINT));
    EXPECT_EQ(session.output.find(error_exit_text), std::string::npos) << screen_dump(session.screen);
    EXPECT_TRUE(terminal_given_back(session));
}

// A signal the caller set to be ignored (a script's trap, nohup) stays ignored.
TEST(TerminalGivenBack, CtrlCIgnoredByTheCallerStaysIgnored) {
    TempDir dir;
    write_file(dir.file("phone.dir"), sample_directory(release20));
    PtyLaunch launch = program_launch(edition20.program, {"phone.dir"}, dir.path);
    launch.command.insert(launch.command.begin(), {"/bin/sh", "-c", "trap '' INT; exec \"$0\" \"$@\""});
    PtySession session(launch);
    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));

    send_keys(session, "\x03n");
    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Bob Sample'"));
    ASSERT_TRUE(escape_gives_up(session));
}

// Ctrl-Z gives the terminal back and stops; on resume the program takes it
// over again and repaints the whole screen, once (on a slow line a frame
// takes more than a minute). Stopped once more and then sent
// SIGTERM and SIGCONT, as the shell's kill %1 does, it ends by the signal at
// once, without taking the terminal again.
TEST(TerminalGivenBack, WhileStoppedByCtrlZ) {
    TempDir dir;
    write_file(dir.file("phone.dir"), sample_directory(release20));
    PtyLaunch launch = program_launch(edition20.program, {"phone.dir"}, dir.path);
    launch.as_job = true;
    PtySession session(launch);
    ASSERT_TRUE(wait_row_contains(session, 4, "Dial? [yn]"));

    // Stops the program with Ctrl-Z; the emulator's screen is blanked
    // afterwards, so only a repaint can bring the frame back.
    auto stop_with_ctrl_z = [&session] {
        send_keys(session, "\x1a");
        ASSERT_TRUE(wait_stopped(session));
        pump(session, 100);
        EXPECT_TRUE(terminal_given_back(session));
        forget_screen(session);
    };

    ASSERT_NO_FATAL_FAILURE(stop_with_ctrl_z());
    const std::size_t resumed_at = session.output.size();
    ASSERT_EQ(kill(session.program, SIGCONT), 0);
    ASSERT_TRUE(wait_row_is(session, 4, first_dial_line(edition20)));
    EXPECT_TRUE(wait_row_is(session, 1, title_bar(edition20)));
    EXPECT_NE(stty_settings(session).find("-icanon"), std::string::npos);
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
         std::chrono::steady_clock::now() < until;)
        pump(session, 100);
    const std::string since_resume = session.output.substr(resumed_at);
    int clears = 0;
    for (std::size_t at = since_resume.find("\x1b[2J"); at != std::string::npos; at = since_resume.find("\x1b[2J", at + 1))
        ++clears;
    EXPECT_EQ(clears, 1) << "clears after the resume";
    // Keys are taken one at a time again, without Enter.
    send_keys(session, "n");
    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Bob Sample'"));

    ASSERT_NO_FATAL_FAILURE(stop_with_ctrl_z());
    ASSERT_EQ(kill(session.program, SIGTERM), 0);
    ASSERT_EQ(kill(session.program, SIGCONT), 0);
    ASSERT_TRUE(wait_exit(session));
    EXPECT_TRUE(killed_by(session, SIGTERM));
    EXPECT_EQ(trimmed_row(session.screen, 1), "") << "the screen was painted again";
    EXPECT_TRUE(terminal_given_back(session));
}

// The end of input is no key: where nothing more can be read the run gives up
// at once through the error exit, its text below the dialogue, and the dial
// file is left alone, even after a choice was made (printf y |). A closed
// input is the same: it is given /dev/null before the dial file is opened, so
// the file's bytes can never be read as keys.
TEST(TerminalGivenBack, InputAtItsEndGivesUpAndLeavesTheFile) {
    struct Input {
        const char* what;
        bool closed;
        const char* piped;  // what a pipe holds before it closes; nullptr for /dev/null
        int error_row;
    };
    const Input inputs[] = {
        {"input at its end", false, nullptr, 5},
        {"input closed", true, nullptr, 5},
        {"printf y |", false, "y", 6},
        {"printf yy |", false, "yy", 6},
    };
    for (const Edition* edition : {&edition20, &edition11}) {
        for (const Input& input : inputs) {
            SCOPED_TRACE(std::string(edition->program) + ", " + input.what);
            TempDir dir;
            Bytes original = sample_directory(*edition->layout);
            write_file(dir.file("phone.dir"), original);
            touch(dir.file(std::string("login.") + (edition == &edition20 ? "asp" : "cmd")));
            PtyLaunch launch = program_launch(edition->program, {"phone.dir"}, dir.path);
            launch.stdin_at_eof = !input.closed && input.piped == nullptr;
            launch.close_stdin = input.closed;
            launch.stdin_piped = input.piped != nullptr;
            if (input.piped != nullptr) launch.stdin_text = input.piped;
            PtySession session(launch);

            ASSERT_TRUE(wait_exit(session));
            EXPECT_TRUE(exited_with(session, 4));
            EXPECT_EQ(trimmed_row(session.screen, input.error_row), error_exit_text) << screen_dump(session.screen);
            EXPECT_TRUE(session.screen.cursor_visible());
            EXPECT_EQ(session.output_at_report, std::string::npos)
                << "the terminal was asked where its cursor is: its answer, never read, is left for the shell";
            EXPECT_EQ(read_file(dir.file("phone.dir")), original);
        }
    }
}

}  // namespace
