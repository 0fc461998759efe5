// The script dialogue in both editions: key streams and directory lists through
// attach_script giving the bytes left in the dial slot's script field, the
// question row on the screen and the text position at return.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dial_directory.h"
#include "fakes.h"
#include "screen.h"
#include "script_dialogue.h"
#include "test_support.h"

using namespace std::string_literals;

namespace {

using ScriptDialogueTest = FrontendTest;

struct Edition {
    const DirectoryLayout* layout;
    std::string question;  // as it stands on the screen
    // 1-based column of the Y in [Yn]. "Do you want to add a script file? [" is 35 characters
    // long, so the Y is in column 36; "command" is one letter longer, hence 37.
    int answer_column;
    std::string extension;
    std::string other_extension;  // the other edition's, never offered
    std::string no_files_text;
};

const Edition editions[] = {
    {&layout_r20, "Do you want to add a script file? [Yn]", 36, ".ASP", ".CMD", "No .ASP files found"},
    {&layout_r11, "Do you want to add a command file? [Yn]", 37, ".CMD", ".ASP", "No .CMD files found"},
};

// 29 characters long, so names start in column 30, and its y is in column 22. expected_row and
// expected_position count on both numbers.
const std::string list_prompt = "Select this command [yn] ==> ";

// How the dialogue ends. It decides which answer row 5 echoes and where the text position is left.
enum class End { escape_at_question, declined, no_files, accepted, escape_in_list };

struct ScriptCase {
    const char* name;
    std::string old_script;           // the chosen entry's script name
    std::vector<std::string> files;   // base names, in the order the search yields them
    std::vector<int> keys;
    std::vector<std::string> shown;   // the names the list shows, in order
    End end;
    // Holds zero bytes of its own, so the values need the s suffix: built from a plain literal,
    // the string would stop at the first one.
    std::string field_start;          // the first bytes of the field afterwards;
                                      // the bytes after them are as they were
};

// Each name goes into the field, with its zero byte, when it is shown, not when it is accepted.
// ALPHA turns OLDNAME into "ALPHA\0E", then BETA gives "BETA\0\0E", where the second zero is the
// one that ended ALPHA. ESC in the list puts a zero over the first byte; ESC or n at the question
// leaves the old name alone. In the list a typed key other than y, Y or ESC steps on, so an arrow
// key's two codes, 0 and 72, step twice.
const ScriptCase script_cases[] = {
    {"ESC at the question", "OLDNAME", {"DIAL"}, {27}, {}, End::escape_at_question, "OLDNAME\0"s},
    {"n at the question", "OLDNAME", {"DIAL"}, keys("n"), {}, End::declined, "OLDNAME\0"s},
    {"only lower-case y and n answer", "OLDNAME", {"DIAL"}, keys("YN\r n"), {}, End::declined, "OLDNAME\0"s},
    {"no files", "OLDNAME", {}, keys("y"), {}, End::no_files, "\0LDNAME\0"s},
    {"a name accepted", "OLDNAME", {"DIAL"}, keys("yy"), {"DIAL"}, End::accepted, "DIAL\0ME\0"s},
    {"a single match comes again", "OLDNAME", {"ONLY"}, keys("yn \rxY"),
     {"ONLY", "ONLY", "ONLY", "ONLY", "ONLY"}, End::accepted, "ONLY\0ME\0"s},
    {"two matches alternate", "OLDNAME", {"ALPHA", "BETA"}, keys("ynnny"),
     {"ALPHA", "BETA", "ALPHA", "BETA"}, End::accepted, "BETA\0\0E\0"s},
    {"a paste in the list takes no name and steps on none", "OLDNAME", {"ALPHA", "BETA"},
     keys("y") + pasted("y Y n\r") + keys("y"), {"ALPHA"}, End::accepted, "ALPHA\0E\0"s},
    {"an arrow key steps on two names", "OLDNAME", {"A1", "B2", "C3"}, {'y', 0, 72, 'Y'},
     {"A1", "B2", "C3"}, End::accepted, "C3\0NAME\0"s},
    {"ESC after stepping empties the field", "OLDNAME", {"ALPHA", "BETA"}, {'y', 'n', 27},
     {"ALPHA", "BETA"}, End::escape_in_list, "\0ETA\0\0E\0"s},
    {"a short name after a long one is blanked behind", "OLDNAME", {"LONGNAME", "X"}, {'y', 'n', 27},
     {"LONGNAME", "X"}, End::escape_in_list, "\0\0NGNAME\0"s},
    {"a 2-character name over an 8-character one", "LONGNAME", {"AB"}, keys("yy"), {"AB"},
     End::accepted, "AB\0GNAME\0"s},
    {"an 8-character name over an empty one", "", {"ABCDEFGH"}, keys("yy"), {"ABCDEFGH"},
     End::accepted, "ABCDEFGH\0"s},
};

// Row 5 as the dialogue must leave it, built up write by write.
std::string expected_row(const Edition& edition, const ScriptCase& c) {
    std::string row = padded(edition.question);
    // ESC is not echoed, so the question keeps its [Yn].
    if (c.end == End::escape_at_question) return row;
    bool listing = c.end != End::declined;
    row = overlay(row, edition.answer_column, listing ? "y] " : "n] ");
    if (!listing) return row;
    // The prompt is shorter than the question and clears nothing behind it, so the question's tail
    // from column 30 on stays until a name or the message covers it.
    row = overlay(row, 1, list_prompt);
    // Seven blanks are just enough to wipe an 8-character name: X after LONGNAME writes 8
    // characters over 8.
    for (const std::string& name : c.shown) row = overlay(row, 30, name + std::string(7, ' '));
    if (c.end == End::no_files) row = overlay(row, 30, edition.no_files_text);
    if (c.end == End::accepted) row = overlay(row, 22, "y] ");
    return row;
}

// The position stands just behind the last text written: 36 + 3 = 39 or 37 + 3 = 40 after n, 30 +
// 19 = 49 after the no-files message, 22 + 3 = 25 after an accepted name. ESC goes to the start of
// row 4 instead, from the question and from the list.
ScreenPosition expected_position(const Edition& edition, End end) {
    switch (end) {
        case End::declined: return {5, edition.answer_column + 3};
        case End::no_files: return {5, 49};
        case End::accepted: return {5, 25};
        default: return {4, 1};
    }
}

TEST_F(ScriptDialogueTest, KeyStreamsLeaveTheFieldTheRowAndThePosition) {
    for (const Edition& edition : editions) {
        const DirectoryLayout& layout = *edition.layout;
        for (const ScriptCase& c : script_cases) {
            SCOPED_TRACE(std::string(layout.title_text) + c.name);
            // SetUp runs once for the whole test, so each case has to reset the fakes itself.
            fakes_reset();
            Bytes image = empty_image(layout);
            put_entry(image, layout, 0, "Ann Example", "555-0103", c.old_script);
            DialDirectory directory = directory_with(layout, image);
            std::vector<std::string> names;
            for (const std::string& base : c.files) names.push_back(base + edition.extension);
            fake_directory(names);
            start_screen();
            Screen::move_to(4, 11);  // where the choice of the entry leaves it
            fake_keyboard_script(c.keys);

            attach_script(layout, directory.slot_script());

            // The whole image is compared, so a byte changed anywhere outside the bytes of
            // field_start fails the case too.
            Bytes expected = image;
            std::size_t field = entry_start(layout, 0) + layout.script_offset;
            std::copy(c.field_start.begin(), c.field_start.end(), expected.begin() + static_cast<long>(field));
            EXPECT_EQ(image_of(directory), expected);
            EXPECT_EQ(screen_row(5), expected_row(edition, c));
            EXPECT_EQ(screen_row(6), padded(""));
            EXPECT_EQ(Screen::position(), expected_position(edition, c.end));
            // A key left over would mean that the dialogue returned too early.
            EXPECT_EQ(fake_keyboard_remaining(), 0u);
            EXPECT_EQ(screen_attribute(5, 1), attribute(7, 1));
        }
    }
}

// Each edition searches for its own files with every attribute bit set, so
// that hidden, system and folder entries are offered too.
TEST_F(ScriptDialogueTest, EachEditionAsksForItsOwnFilesOfEveryKind) {
    for (const Edition& edition : editions) {
        const DirectoryLayout& layout = *edition.layout;
        SCOPED_TRACE(layout.title_text);
        fakes_reset();
        DialDirectory directory = directory_with(layout, empty_image(layout));
        // The other edition's file comes first, so the second y would take OTHER if it were
        // offered.
        fake_directory({"OTHER" + edition.other_extension, "MINE" + edition.extension});
        start_screen();
        Screen::move_to(4, 11);
        fake_keyboard_script(keys("yy"));

        attach_script(layout, directory.slot_script());

        EXPECT_EQ(fake_directory_search().pattern, "*" + edition.extension);
        EXPECT_EQ(fake_directory_search().attributes, 0x3Fu);
        EXPECT_EQ(screen_row(5), padded("Select this command [y]  ==> MINE"));
    }
}

TEST_F(ScriptDialogueTest, TheFieldNeverGetsMoreThanEightCharacters) {
    for (const Edition& edition : editions) {
        const DirectoryLayout& layout = *edition.layout;
        SCOPED_TRACE(layout.title_text);
        fakes_reset();
        Bytes image = empty_image(layout);
        put_entry(image, layout, 0, "Ann Example", "555-0103", "OLD");
        put_entry(image, layout, 1, "Bo Sample", "555-0101", "BO");
        DialDirectory directory = directory_with(layout, image);
        // 11 characters. The checks below hold the dialogue to the field's limit but leave open
        // which characters it keeps.
        fake_directory({"TOOLONGNAME" + edition.extension});
        start_screen();
        Screen::move_to(4, 11);
        fake_keyboard_script(keys("yy"));

        attach_script(layout, directory.slot_script());

        std::size_t field = entry_start(layout, 0) + layout.script_offset;
        Bytes after = image_of(directory);
        auto start = after.begin() + static_cast<long>(field);
        // Eight characters and their zero byte make 9. put_entry fills the bytes behind OLD and
        // its zero with non-zero values, so after eight new characters the zero has to come from
        // the dialogue itself.
        EXPECT_NE(std::find(start, start + 9, 0), start + 9) << "no zero byte within 9 bytes";
        // From the tenth byte to the end of the image, entry 1 included, nothing may change.
        EXPECT_TRUE(std::equal(start + 9, after.end(), image.begin() + static_cast<long>(field + 9)));
    }
}

}  // namespace
