// Real dial files through the real programs: the choice written into the dial
// slot and nothing else changed, files left byte for byte alone when the run
// gives up or refuses them, and the names the script search offers.
#include <sys/stat.h>

#include <set>

#include "dial_fixture.h"
#include "editions.h"
#include "pty_harness.h"

namespace {

const char* const please_correct = "Please correct this problem, and restart the program.";
const char* const error_exit_text = "Error exit (ERRORLEVEL=4)";
const char* const time_prompt = "Please enter the time you wish to call (HH:MM:SS) ==>";

// The script name the list shows on row 5, from column 30 to the first blank.
std::string shown_script(const VtermScreen& screen) {
    std::string row = screen.row_text(5);
    if (row.size() < 30) return {};
    std::string name = row.substr(29);
    return name.substr(0, name.find(' '));
}

// Steps the list from the name shown to the next one, which must differ.
testing::AssertionResult step_list(PtySession& session) {
    std::string before = shown_script(session.screen);
    send_keys(session, "n");
    testing::AssertionResult moved = wait_until(session, "the list to move on from " + before,
                                                [&](const VtermScreen& screen) {
                                                    std::string now = shown_script(screen);
                                                    return !now.empty() && now != before;
                                                });
    settle(session);
    return moved;
}

// Ends a run at the time prompt with ESC: the file has been written by then.
void give_up_at_time_prompt(PtySession& session) {
    ASSERT_TRUE(wait_row_is(session, 11, time_prompt));
    ASSERT_TRUE(escape_gives_up(session));
}

// Entry 4 is chosen after declining entry 1 and gets LOGIN from the only
// script file; the tail of its own 8-character script name stays behind the
// new zero byte. Bytes beyond the layout's size are never touched.
TEST(DialFile, ChoiceIsWrittenIntoTheDialSlotOnly) {
    for (const Edition* edition : {&edition20, &edition11}) {
        SCOPED_TRACE(edition->program);
        const DialLayout& layout = *edition->layout;
        TempDir dir;
        Bytes original = sample_directory(layout);
        const Bytes trailer = {'t', 10, 13, 26, 0, 'e', 'n', 'd'};
        Bytes file = original;
        file.insert(file.end(), trailer.begin(), trailer.end());
        write_bytes(path_in(dir, "phone.dir"), file);
        touch(path_in(dir, std::string("login.") + edition->extension));
        PtySession session(program_launch(edition->program, {"phone.dir"}, dir.path));

        ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));
        send_keys(session, "n");
        ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Bob Sample'"));
        send_keys(session, "y");
        ASSERT_TRUE(wait_row_contains(session, 5, edition->script_question));
        EXPECT_TRUE(wait_row_contains(session, 4, "Dial? [y]  WHO='Bob Sample' @(555-0144)"));
        send_keys(session, "y");
        ASSERT_TRUE(wait_row_is(session, 5, "Select this command [yn] ==> LOGIN"));
        send_keys(session, "nY");  // a single match is shown again, then accepted
        ASSERT_TRUE(wait_row_is(session, 5, "Select this command [y]  ==> LOGIN"));
        ASSERT_NO_FATAL_FAILURE(give_up_at_time_prompt(session));

        Bytes expected = original;
        Bytes chosen = entry_bytes(original, layout, 4);
        const char field[] = "LOGIN";  // with its zero byte; the old name's tail stays after it
        std::copy(field, field + sizeof field, chosen.begin() + layout.script_offset);
        std::copy(chosen.begin(), chosen.end(), expected.begin() + layout.header_size);
        expected.insert(expected.end(), trailer.begin(), trailer.end());
        Bytes written = read_bytes(path_in(dir, "phone.dir"));
        ASSERT_EQ(written.size(), expected.size());
        for (std::size_t i = 0; i < written.size(); ++i)
            ASSERT_EQ(written[i], expected[i]) << "byte " << i << " of the dial file";
    }
}

// ESC after stepping past an entry: the file is byte for byte as it was.
// ringwait11 also gets extra arguments, which must change nothing.
TEST(DialFile, EscapeAtDialLineLeavesFileUntouched) {
    for (const Edition* edition : {&edition20, &edition11}) {
        SCOPED_TRACE(edition->program);
        TempDir dir;
        Bytes original = sample_directory(*edition->layout);
        write_bytes(path_in(dir, "phone.dir"), original);
        std::vector<std::string> arguments = {"phone.dir"};
        if (edition == &edition11) arguments.insert(arguments.end(), {"spare", "--now"});
        PtySession session(program_launch(edition->program, arguments, dir.path));

        ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));
        send_keys(session, "n");
        ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Bob Sample'"));
        ASSERT_TRUE(escape_gives_up(session));
        EXPECT_EQ(trimmed_row(session.screen, 5), error_exit_text);
        EXPECT_EQ(read_bytes(path_in(dir, "phone.dir")), original);
    }
}

struct Refusal {
    const Edition* edition;
    const char* what;
    Bytes contents;
    std::string message;  // row 4
};

TEST(DialFile, FileOfTheWrongSizeIsRefusedUntouched) {
    Bytes release20_file = sample_directory(release20);
    Bytes release11_file = sample_directory(release11);
    Bytes one_short_20(release20_file.begin(), release20_file.end() - 1);
    Bytes one_short_11(release11_file.begin(), release11_file.end() - 1);
    const std::string not20 = "Input PROCOMM dial file 'book.dir' is not a Release 2.0 dial file.";
    const std::string not11 = "Input PROCOMM dial file 'book.dir' is not a Release 1.1 dial file.";
    const Refusal cases[] = {
        {&edition20, "a Release 1.1 file", release11_file, not20},
        {&edition20, "one byte short", one_short_20, not20},
        {&edition11, "a Release 2.0 file", release20_file, not11},
        {&edition11, "one byte short", one_short_11, not11},
        {&edition11, "empty", {}, not11},
    };
    for (const Refusal& refusal : cases) {
        SCOPED_TRACE(std::string(refusal.edition->program) + ": " + refusal.what);
        TempDir dir;
        write_bytes(path_in(dir, "book.dir"), refusal.contents);
        PtySession session(program_launch(refusal.edition->program, {"book.dir"}, dir.path));

        ASSERT_TRUE(wait_exit(session));
        EXPECT_TRUE(exited_with(session, 4));
        EXPECT_EQ(trimmed_row(session.screen, 4), refusal.message);
        EXPECT_EQ(trimmed_row(session.screen, 5), please_correct);
        EXPECT_EQ(trimmed_row(session.screen, 6), error_exit_text);
        EXPECT_EQ(read_bytes(path_in(dir, "book.dir")), refusal.contents);
    }
}

// Only entries 1 to 98 are ever offered, so a file whose only entries in use
// are the dial slot and 99 has nothing to dial.
TEST(DialFile, NoEntryInUseIsRefusedUntouched) {
    for (const Edition* edition : {&edition20, &edition11}) {
        SCOPED_TRACE(edition->program);
        TempDir dir;
        Bytes original = blank_directory(*edition->layout);
        put_entry(original, *edition->layout, 0, "Old Slot", "555-0000", "OLDSCRPT");
        put_entry(original, *edition->layout, 99, "Out Of Range", "555-0999", "");
        write_bytes(path_in(dir, "blank.dir"), original);
        PtySession session(program_launch(edition->program, {"blank.dir"}, dir.path));

        ASSERT_TRUE(wait_exit(session));
        EXPECT_TRUE(exited_with(session, 4));
        EXPECT_EQ(trimmed_row(session.screen, 4), "No entry to dial in PROCOMM dial file 'blank.dir'.");
        EXPECT_EQ(trimmed_row(session.screen, 5), please_correct);
        EXPECT_EQ(trimmed_row(session.screen, 6), error_exit_text);
        EXPECT_EQ(read_bytes(path_in(dir, "blank.dir")), original);
    }
}

// The search offers 8.3 names with the edition's extension in any case, in
// upper case and without the extension; other names are skipped, not cut.
// The list cycles, and the accepted 8-character name fills the field.
TEST(DialFile, ScriptSearchOffersOnlyShortNamesInAnyCase) {
    for (const Edition* edition : {&edition20, &edition11}) {
        SCOPED_TRACE(edition->program);
        const DialLayout& layout = *edition->layout;
        const std::string ext = edition->extension;
        std::string upper_ext = ext;
        for (char& c : upper_ext) c = static_cast<char>(c - 'a' + 'A');
        TempDir dir;
        write_bytes(path_in(dir, "phone.dir"), sample_directory(layout));
        touch(path_in(dir, "login." + ext));
        touch(path_in(dir, "Mixed." + std::string(1, upper_ext[0]) + ext.substr(1)));
        touch(path_in(dir, "EIGHTCHR." + upper_ext));
        ASSERT_EQ(mkdir(path_in(dir, "folder." + ext).c_str(), 0700), 0);
        touch(path_in(dir, "toolongname." + ext));
        touch(path_in(dir, "ninechars." + ext));
        touch(path_in(dir, "a.b." + ext));
        touch(path_in(dir, "." + ext));
        touch(path_in(dir, "plain." + std::string(edition->other_extension)));
        touch(path_in(dir, "login." + ext + ".bak"));
        PtySession session(program_launch(edition->program, {"phone.dir"}, dir.path));

        ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));
        send_keys(session, "y");
        ASSERT_TRUE(wait_row_contains(session, 5, edition->script_question));
        send_keys(session, "y");
        ASSERT_TRUE(wait_row_contains(session, 5, "Select this command [yn] ==> "));
        ASSERT_TRUE(wait_until(session, "a script name",
                               [](const VtermScreen& screen) { return !shown_script(screen).empty(); }));
        settle(session);
        std::vector<std::string> shown = {shown_script(session.screen)};
        for (int step = 0; step < 4; ++step) {
            ASSERT_TRUE(step_list(session));
            shown.push_back(shown_script(session.screen));
        }
        EXPECT_EQ(shown.back(), shown.front()) << "the list does not cycle after four names";
        shown.pop_back();
        EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()),
                  (std::set<std::string>{"LOGIN", "MIXED", "EIGHTCHR", "FOLDER"}));

        while (shown_script(session.screen) != "EIGHTCHR") ASSERT_TRUE(step_list(session));
        send_keys(session, "y");
        ASSERT_TRUE(wait_row_is(session, 5, "Select this command [y]  ==> EIGHTCHR"));
        ASSERT_NO_FATAL_FAILURE(give_up_at_time_prompt(session));

        Bytes written = read_bytes(path_in(dir, "phone.dir"));
        ASSERT_EQ(written.size(), static_cast<std::size_t>(image_size(layout)));
        std::size_t field = static_cast<std::size_t>(layout.header_size + layout.script_offset);
        EXPECT_EQ(std::string(written.begin() + static_cast<long>(field),
                              written.begin() + static_cast<long>(field) + 9),
                  std::string("EIGHTCHR\0", 9));
    }
}

}  // namespace
