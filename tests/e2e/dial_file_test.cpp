// Real dial files through the real programs: the choice written into the dial
// slot and nothing else changed, files left byte for byte alone when the run
// gives up, a pasted Dial line, another program at the file while the Dial
// line waits, line ends in an entry's texts, the names the script search
// offers, and what a normal user's rights let the programs open and write.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>

#include "dial_fixture.h"
#include "editions.h"
#include "pty_harness.h"

namespace {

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
        write_file(dir.file("phone.dir"), file);
        touch(dir.file(std::string("login.") + edition->extension));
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
        Bytes written = read_file(dir.file("phone.dir"));
        ASSERT_EQ(written.size(), expected.size());
        for (std::size_t i = 0; i < written.size(); ++i)
            ASSERT_EQ(written[i], expected[i]) << "byte " << i << " of the dial file";
    }
}

// A normal user's rights decide, also where the tests run as root: the slot
// is written back into a file the user may write in a folder the user may
// not (the file is written in place, never replaced), and a file the user
// may not read and write is refused, untouched.
TEST(DialFile, TheUsersRightsDecideAndTheFolderNeedNotBeWritable) {
    for (const Edition* edition : {&edition20, &edition11}) {
        SCOPED_TRACE(edition->program);
        const DialLayout& layout = *edition->layout;
        TempDir dir;
        Bytes original = sample_directory(layout);
        const struct {
            const char* name;
            mode_t mode;
        } files[] = {{"writable.dir", 0666}, {"read-only.dir", 0444}, {"write-only.dir", 0222}};
        for (const auto& file : files) {
            write_file(dir.file(file.name), original);
            ASSERT_EQ(chmod(dir.file(file.name).c_str(), file.mode), 0);
        }
        ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
        // As root, the terminal is handed to the user first, as a login does.
        auto launch_as_user = [&](const char* name) {
            PtyLaunch launch = program_launch(edition->program, {name}, dir.path);
            std::vector<std::string> command = as_normal_user();
            if (!command.empty())
                command.insert(command.begin(), {"/bin/sh", "-c", "chown nobody /proc/self/fd/0 && exec \"$@\"", "sh"});
            command.insert(command.end(), launch.command.begin(), launch.command.end());
            launch.command = command;
            return launch;
        };

        {
            PtySession session(launch_as_user("writable.dir"));
            ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));
            send_keys(session, "y");
            ASSERT_TRUE(wait_row_contains(session, 5, edition->script_question));
            send_keys(session, "n");
            ASSERT_NO_FATAL_FAILURE(give_up_at_time_prompt(session));
        }
        Bytes expected = original;
        Bytes chosen = entry_bytes(original, layout, 1);
        std::copy(chosen.begin(), chosen.end(), expected.begin() + layout.header_size);
        EXPECT_EQ(read_file(dir.file("writable.dir")), expected);

        for (const char* name : {"read-only.dir", "write-only.dir"}) {
            SCOPED_TRACE(name);
            PtySession session(launch_as_user(name));
            ASSERT_TRUE(wait_exit(session));
            expect_refused(ended_run(session), std::string("Input PROCOMM dial file '") + name + "' does not exist.");
            ASSERT_EQ(chmod(dir.file(name).c_str(), 0644), 0);
            EXPECT_EQ(read_file(dir.file(name)), original);
        }
        ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    }
}

// ESC after stepping past an entry: the file is byte for byte as it was.
// ringwait11 also gets extra arguments, which must change nothing.
TEST(DialFile, EscapeAtDialLineLeavesFileUntouched) {
    for (const Edition* edition : {&edition20, &edition11}) {
        SCOPED_TRACE(edition->program);
        TempDir dir;
        Bytes original = sample_directory(*edition->layout);
        write_file(dir.file("phone.dir"), original);
        std::vector<std::string> arguments = {"phone.dir"};
        if (edition == &edition11) arguments.insert(arguments.end(), {"spare", "--now"});
        PtySession session(program_launch(edition->program, arguments, dir.path));

        ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));
        send_keys(session, "n");
        ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Bob Sample'"));
        ASSERT_TRUE(escape_gives_up(session));
        EXPECT_EQ(trimmed_row(session.screen, 5), error_exit_text);
        EXPECT_EQ(read_file(dir.file("phone.dir")), original);
    }
}

// The Dial line copied with a triple click and pasted with the middle button
// comes between the paste markers, its line end with it. It answers nothing:
// no entry is passed or taken, and the file stays as it was.
TEST(DialFile, APastedDialLineAnswersNothing) {
    TempDir dir;
    Bytes original = sample_directory(release20);
    write_file(dir.file("phone.dir"), original);
    PtySession session(program_launch(edition20.program, {"phone.dir"}, dir.path));
    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));
    settle(session);
    const std::string line = trimmed_row(session.screen, 4);
    send_keys(session, "\x1b[200~" + line + "\r\x1b[201~");
    settle(session);
    EXPECT_EQ(trimmed_row(session.screen, 4), line);
    EXPECT_EQ(trimmed_row(session.screen, 5), "");
    ASSERT_TRUE(escape_gives_up(session));
    EXPECT_EQ(read_file(dir.file("phone.dir")), original);
}

// Another program at the dial file while the Dial line waits: the write-back
// changes the dial slot alone, so another program's edit of entry 5 stays; a
// file renamed over the path, one cut short, and one that now has the size of
// another release are refused before anything is written, so the script
// never dials a slot of a file that was not written.
struct OtherProgram {
    const char* what;
    std::function<void(const TempDir&, const Bytes& original)> meanwhile;
    const char* keys;            // after the Dial line came
    int status;
    bool refused;                // told on row 6, below the script question
    std::function<void(const TempDir&, const Bytes& original)> check;
    const Edition* edition = &edition20;
};

// The sample directory with entry 5 in use, as the other program writes it.
Bytes with_entry_5(const Bytes& directory) {
    Bytes edited = directory;
    put_entry(edited, release20, 5, "Eve Elsewhere", "555-0155", "EVE");
    return edited;
}

const OtherProgram other_programs[] = {
    {"entry 5 edited in place",
     [](const TempDir& dir, const Bytes& original) {
         Bytes edited = with_entry_5(original);
         std::fstream file(dir.file("phone.dir"), std::ios::in | std::ios::out | std::ios::binary);
         std::streamoff at = release20.header_size + 5 * release20.entry_size;
         file.seekp(at);
         file.write(reinterpret_cast<const char*>(edited.data()) + at, release20.entry_size);
     },
     "yn\r", 0, false,
     [](const TempDir& dir, const Bytes& original) {
         Bytes expected = with_entry_5(original);
         Bytes chosen = entry_bytes(original, release20, 1);
         std::copy(chosen.begin(), chosen.end(), expected.begin() + release20.header_size);
         EXPECT_EQ(read_file(dir.file("phone.dir")), expected);
     }},
    {"a new file renamed over the path",
     [](const TempDir& dir, const Bytes& original) {
         ASSERT_EQ(link(dir.file("phone.dir").c_str(), dir.file("kept.dir").c_str()), 0);
         write_file(dir.file("new.dir"), with_entry_5(original));
         ASSERT_EQ(std::rename(dir.file("new.dir").c_str(), dir.file("phone.dir").c_str()), 0);
     },
     "yn", 4, true,
     [](const TempDir& dir, const Bytes& original) {
         EXPECT_EQ(read_file(dir.file("phone.dir")), with_entry_5(original));
         EXPECT_EQ(read_file(dir.file("kept.dir")), original) << "the file that was read";
     }},
    {"the file cut to 100 bytes",
     [](const TempDir& dir, const Bytes&) { ASSERT_EQ(truncate(dir.file("phone.dir").c_str(), 100), 0); },
     "yn", 4, true,
     [](const TempDir& dir, const Bytes& original) {
         EXPECT_EQ(read_file(dir.file("phone.dir")), Bytes(original.begin(), original.begin() + 100));
     }},
    {"a Release 2.0 image written into the same Release 1.1 file",
     [](const TempDir& dir, const Bytes&) { write_file(dir.file("phone.dir"), sample_directory(release20)); },
     "yn", 4, true,
     [](const TempDir& dir, const Bytes&) {
         EXPECT_EQ(read_file(dir.file("phone.dir")), sample_directory(release20));
     },
     &edition11},
};

TEST(DialFile, AnotherProgramAtTheFileWhileTheDialLineWaits) {
    for (const OtherProgram& other : other_programs) {
        SCOPED_TRACE(other.what);
        TempDir dir;
        Bytes original = sample_directory(*other.edition->layout);
        write_file(dir.file("phone.dir"), original);
        PtySession session(program_launch(other.edition->program, {"phone.dir"}, dir.path));
        ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Ada Example'"));

        ASSERT_NO_FATAL_FAILURE(other.meanwhile(dir, original));
        send_keys(session, other.keys);
        ASSERT_TRUE(wait_exit(session));

        EndedRun run = ended_run(session);
        if (other.refused)
            expect_refused(run, "PROCOMM dial file 'phone.dir' was replaced or changed size while the program ran.", 6);
        else
            EXPECT_EQ(run.status, other.status);
        EXPECT_EQ(trimmed_row(session.screen, 12), other.refused ? "" : "Requested time is NOW!!");
        other.check(dir, original);
    }
}

// Line ends in an entry's texts show as their glyphs on the Dial line and move
// nothing: the title bar stays, and so does the rest of the line.
TEST(DialFile, LineEndsInTheTextsShowAsGlyphs) {
    TempDir dir;
    Bytes directory = blank_directory(release20);
    put_entry(directory, release20, 1, "Qu\r", "555\n0101", "A");
    put_entry(directory, release20, 2, std::string(24, '\n'), "555-0102", "B");
    write_file(dir.file("phone.dir"), directory);
    PtySession session(program_launch(edition20.program, {"phone.dir"}, dir.path));

    ASSERT_TRUE(wait_row_is(session, 4, "Dial? [yn] WHO='Qu\u266a' @(555\u25d90101) ASP(A)"));
    send_keys(session, "n");
    ASSERT_TRUE(wait_row_is(session, 4, "Dial? [yn] WHO='" + repeated("\u25d9", 24) + "' @(555-0102) ASP(B)"));
    EXPECT_EQ(session.screen.row_text(1), title_bar(edition20));
    EXPECT_EQ(trimmed_row(session.screen, 5), "");
    ASSERT_TRUE(escape_gives_up(session));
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
        write_file(dir.file("phone.dir"), sample_directory(layout));
        touch(dir.file("login." + ext));
        touch(dir.file("Mixed." + std::string(1, upper_ext[0]) + ext.substr(1)));
        touch(dir.file("EIGHTCHR." + upper_ext));
        ASSERT_EQ(mkdir(dir.file("folder." + ext).c_str(), 0700), 0);
        touch(dir.file("toolongname." + ext));
        touch(dir.file("ninechars." + ext));
        touch(dir.file("a.b." + ext));
        touch(dir.file("." + ext));
        touch(dir.file("plain." + std::string(edition->other_extension)));
        touch(dir.file("login." + ext + ".bak"));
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

        Bytes written = read_file(dir.file("phone.dir"));
        ASSERT_EQ(written.size(), static_cast<std::size_t>(image_size(layout)));
        std::size_t field = static_cast<std::size_t>(layout.header_size + layout.script_offset);
        EXPECT_EQ(std::string(written.begin() + static_cast<long>(field),
                              written.begin() + static_cast<long>(field) + 9),
                  std::string("EIGHTCHR\0", 9));
    }
}

// Script file names are upper-cased by ASCII rules whatever the locale: in a
// Turkish one the i of mail.asp would otherwise become a dotted capital I
// (not one byte in UTF-8, byte 0xDD in ISO-8859-9). The é of the Dial line
// shows that the locale was in force.
TEST(DialFile, ScriptNamesFollowAsciiCaseRulesInATurkishLocale) {
    struct {
        const char* charmap;
        std::string e_acute;  // how the set writes é
    } locales[] = {{"UTF-8", "\xc3\xa9"}, {"ISO-8859-9", "\xe9"}};
    TempDir locale_folder;
    for (const auto& locale : locales) {
        std::string name = std::string("tr_TR.") + locale.charmap;
        SCOPED_TRACE(name);
        if (!build_locale(locale_folder, "tr_TR", locale.charmap, name)) GTEST_SKIP() << "no " << name << " here";
        TempDir dir;
        Bytes original = sample_directory(release20);
        put_entry(original, release20, 1, "Caf\x82 Noir", "555-0101", "ADA");
        write_file(dir.file("phone.dir"), original);
        touch(dir.file("mail.asp"));
        PtyLaunch launch = program_launch(edition20.program, {"phone.dir"}, dir.path);
        launch.environment = {"LOCPATH=" + locale_folder.path, "LC_ALL=" + name};
        PtySession session(launch);

        ASSERT_TRUE(wait_row_contains(session, 4, "@(555-0101) ASP(ADA)"));
        EXPECT_NE(session.output.find("Caf" + locale.e_acute + " Noir"), std::string::npos) << "not in the locale";
        send_keys(session, "y");
        ASSERT_TRUE(wait_row_contains(session, 5, edition20.script_question));
        send_keys(session, "y");
        ASSERT_TRUE(wait_row_is(session, 5, "Select this command [yn] ==> MAIL"));
        send_keys(session, "y");
        ASSERT_TRUE(wait_row_is(session, 5, "Select this command [y]  ==> MAIL"));
        ASSERT_NO_FATAL_FAILURE(give_up_at_time_prompt(session));

        Bytes written = read_file(dir.file("phone.dir"));
        auto field = written.begin() + release20.header_size + release20.script_offset;
        ASSERT_GE(written.end() - field, 5);
        EXPECT_EQ(std::string(field, field + 5), std::string("MAIL\0", 5));
    }
}

}  // namespace
