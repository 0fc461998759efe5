// Terminals that draw the glyphs of East Asian ambiguous width two cells wide
// (as in a CJK locale, or xterm -cjk_width): the program asks after its first
// frame how wide such a glyph came out, and a terminal that answers two cells
// gets the screen again with one-cell look-alikes, so that nothing is pushed
// out of place. A terminal that answers one cell, or never answers, keeps the
// usual glyphs, and a report nobody asked for changes nothing. An answer
// still on its way at the end is not left for the shell.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "ambiguous_width.h"
#include "dial_fixture.h"
#include "editions.h"
#include "pty_harness.h"

namespace {

// A run of ringwait20 whose first entry has an e acute in its name, on a
// terminal that answers the cursor's position as told.
PtyLaunch accented_run(const TempDir& dir, CursorReports reports) {
    Bytes directory = sample_directory(release20);
    put_entry(directory, release20, 1, "Caf\x82 Noir", "555-0163", "ADA");
    write_file(dir.file("phone.dir"), directory);
    PtyLaunch launch = program_launch(edition20.program, {"phone.dir"}, dir.path);
    launch.cursor_reports = reports;
    return launch;
}

// The characters of UTF-8 text (the programs send nothing else).
std::vector<char32_t> characters(std::string_view text) {
    std::vector<char32_t> found;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t i = 1; i < length && at + i < text.size(); ++i)
            c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        found.push_back(c);
        at += length;
    }
    return found;
}

// Waits until the program has asked where the cursor is.
testing::AssertionResult wait_for_the_request(PtySession& session) {
    return wait_until(session, "the request for the cursor's position",
                      [&](const VtermScreen&) { return session.output_at_report != std::string::npos; });
}

TEST(GlyphWidth, ATerminalThatDrawsThemTwoCellsWideGetsOneCellLookAlikes) {
    TempDir dir;
    PtySession session(accented_run(dir, CursorReports::two_cells));
    ASSERT_TRUE(wait_for_the_request(session));
    ASSERT_TRUE(wait_row_is(session, 1, std::string(29, '=') + " RINGWAIT Release 2.0 " + std::string(29, '=')));
    ASSERT_TRUE(wait_row_is(session, 4, "Dial? [yn] WHO='Cafe Noir' @(555-0163) ASP(ADA)"));
    settle(session);
    for (char32_t c : characters(std::string_view(session.output).substr(session.output_at_report)))
        ASSERT_FALSE(of_ambiguous_width(c)) << "U+" << std::hex << static_cast<unsigned>(c)
                                            << " went out after the answer";
    for (int row = 1; row <= session.screen.rows; ++row)
        for (char32_t c : characters(session.screen.row_text(row)))
            ASSERT_FALSE(of_ambiguous_width(c)) << "row " << row << "\n" << screen_dump(session.screen);
    ASSERT_TRUE(escape_gives_up(session));
    EXPECT_TRUE(terminal_given_back(session));
}

TEST(GlyphWidth, OneCellOrNoAnswerKeepsTheUsualGlyphs) {
    for (CursorReports reports : {CursorReports::emulator, CursorReports::none}) {
        SCOPED_TRACE(reports == CursorReports::none ? "no answer" : "one cell");
        TempDir dir;
        PtySession session(accented_run(dir, reports));
        ASSERT_TRUE(wait_for_the_request(session));
        const std::string dial_line = "Dial? [yn] WHO='Caf\u00e9 Noir' @(555-0163) ASP(ADA)";
        ASSERT_TRUE(wait_row_is(session, 4, dial_line));
        settle(session);
        EXPECT_EQ(trimmed_row(session.screen, 1), title_bar(edition20));
        if (reports == CursorReports::emulator) {
            // Once the probe is answered, a report of two cells is no answer
            // any more: it is no key, and it changes nothing.
            send_keys(session, "\x1b[2;3R");
            settle(session);
            EXPECT_EQ(trimmed_row(session.screen, 1), title_bar(edition20));
            EXPECT_EQ(trimmed_row(session.screen, 4), dial_line);
        }
        ASSERT_TRUE(escape_gives_up(session));
    }
}

// The run ends before the answer comes: it is waited for and read, so that the
// shell, which holds the terminal next, never gets it as typed text (which
// the terminal, given back with echo on, would show at once).
TEST(GlyphWidth, AnAnswerOnItsWayAtTheEndIsNotLeftForTheShell) {
    TempDir dir;
    PtySession session(accented_run(dir, CursorReports::late));
    ASSERT_TRUE(wait_for_the_request(session));
    const int shell_side = open(session.slave_path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(shell_side, 0);
    ASSERT_TRUE(escape_gives_up(session));
    ASSERT_TRUE(wait_until(session, "the late answer to go out",
                           [&](const VtermScreen&) { return session.late_answer.empty(); }));
    settle(session);
    close(shell_side);
    EXPECT_EQ(session.output.find("2;2R"), std::string::npos) << "the answer was left for the shell";
}

}  // namespace
