// The choice of the entry to dial: key streams through select_entry giving the
// chosen entry, the Dial line left on row 4 and the text position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dial_directory.h"
#include "fakes.h"
#include "screen.h"
#include "select_entry.h"
#include "test_support.h"

namespace {

using SelectEntryTest = FrontendTest;

struct Entry {
    int index;
    std::string who, number, script;
};

// The entries in between are empty, so stepping goes 3, 7, 9 and back to 3.
const std::vector<Entry> three_entries = {
    {3, "Ann Example", "555-0103", "ANN"},
    {7, "Bo Sample", "555-0107", "BO"},
    {9, "Cy Test", "555-0109", ""},
};

// The result is one row of 80 columns: a longer text is cut, not wrapped.
std::string dial_line(const char* kind, const Entry& e) {
    return padded("Dial? [yn] WHO='" + e.who + "' @(" + e.number + ") " + kind + "(" + e.script + ")");
}

// The Dial line after the choice: "y] " written over "yn]".
std::string chosen_line(const char* kind, const Entry& e) {
    // The y is in column 8, behind the 7 characters of "Dial? [", so the text position ends in
    // column 8 + 3 = 11.
    return overlay(dial_line(kind, e), 8, "y] ");
}

// Returns a reference into entries, so the list must outlive it. An index that is not in the list
// gives an Entry with empty texts, static so that the reference stays valid.
const Entry& entry_at(const std::vector<Entry>& entries, int index) {
    for (const Entry& e : entries)
        if (e.index == index) return e;
    static const Entry none{};
    return none;
}

struct SelectCase {
    const char* name;
    const DirectoryLayout* layout;
    std::vector<Entry> entries;
    std::vector<int> keys;
    int chosen;        // or no_choice
    int row_4_entry;   // the entry whose Dial line row 4 shows at the end
};

const Entry only_5{5, "Dee Example", "555-0105", "DEE"};
// Entries around the limits of what is offered: with all four in use, n steps from 2 to 98 and
// from there back to 2.
const std::vector<Entry> edges = {
    {0, "Slot Example", "555-0100", "SLOT"},
    {2, "Eve Example", "555-0102", "EVE"},
    {98, "Fay Example", "555-0198", "FAY"},
    {99, "Gus Example", "555-0199", "GUS"},
};
// Adds to a copy, since the Release 1.1 case uses edges as it is. It runs while select_cases is
// being initialised, so edges has to stay defined above that table.
std::vector<Entry> edges_r20() {
    std::vector<Entry> entries = edges;
    entries.push_back({150, "Hal Example", "555-0150", "HAL"});
    entries.push_back({199, "Ivy Example", "555-0199", "IVY"});
    return entries;
}

// A typed key other than y, Y or ESC moves on, and the last entry wraps to the first: N, CR and
// blank go from 3 to 7, 9 and 3 again. An arrow key's two codes, 0 and 80, make two moves. The
// long Dial line of the last case has 16 + 24 + 4 + 25 + 6 + 21 + 1 = 97 characters, so row 4 ends
// after the E of its script.
const SelectCase select_cases[] = {
    {"y takes the first entry in use", &layout_r20, three_entries, keys("y"), 3, 3},
    {"Y takes it like y", &layout_r20, three_entries, keys("Y"), 3, 3},
    {"n moves on", &layout_r20, three_entries, keys("nY"), 7, 7},
    {"N, CR and blank move on and wrap", &layout_r20, three_entries, keys("N\r y"), 3, 3},
    {"an arrow key moves on twice", &layout_r20, three_entries, {0, 80, 'y'}, 9, 9},
    {"a pasted Dial line takes no entry and moves on to none", &layout_r20, three_entries,
     pasted("Dial? [yn] WHO='Bo Sample' @(555-0107) ASP(BO)\r") + keys("y"), 3, 3},
    {"ESC at once", &layout_r20, three_entries, {27}, no_choice, 3},
    {"ESC after a refusal", &layout_r20, three_entries, keys("n\x1b"), no_choice, 7},
    {"a lone entry is offered again", &layout_r20, {only_5}, keys("nNx\r y"), 5, 5},
    {"98 then back to 2, never 0 or 99 on", &layout_r20, edges_r20(), keys("nny"), 2, 2},
    {"98 is offered", &layout_r20, edges_r20(), keys("ny"), 98, 98},
    {"Release 1.1: 98 then back to 2", &layout_r11, edges, keys("nny"), 2, 2},
    {"Release 1.1: 24 blanks are in use", &layout_r11, {{4, std::string(24, ' '), "555-0104", "DOT"}},
     keys("y"), 4, 4},
    {"an empty who", &layout_r20, {{6, "", "555-0106", "NOWHO"}}, keys("y"), 6, 6},
    // Line ends in the texts show as glyphs and move nothing.
    {"a carriage return in who", &layout_r20, {{3, "Qu\r", "555-0103", "QU"}}, keys("y"), 3, 3},
    {"24 line feeds in who", &layout_r20, {{3, std::string(24, '\n'), "555-0103", "LF"}}, keys("y"), 3, 3},
    {"line ends in number and script", &layout_r11, {{3, "Ann", "\n555\r", "A\r\nB"}}, keys("y"), 3, 3},
    {"a Dial line longer than 80 characters is cut",
     &layout_r20,
     {{8, "Dora Longname-Example 24", "+1 555 0108 extension 426", "ABCDEFGHIJKLMNOPQRSTU"}},
     keys("y"),
     8,
     8},
};

TEST_F(SelectEntryTest, KeyStreamsChooseAnEntryOrNone) {
    for (const SelectCase& c : select_cases) {
        SCOPED_TRACE(c.name);
        fakes_reset();
        const DirectoryLayout& layout = *c.layout;
        // The edition is told by the layout's address, so a case must point at layout_r20 itself,
        // not at a copy.
        const char* kind = &layout == &layout_r20 ? "ASP" : "CMD";
        Bytes image = empty_image(layout);
        for (const Entry& e : c.entries) put_entry(image, layout, e.index, e.who, e.number, e.script);
        DialDirectory directory = directory_with(layout, image);
        start_screen();
        fake_keyboard_script(c.keys);

        EXPECT_EQ(select_entry(directory), c.chosen);

        const Entry& shown = entry_at(c.entries, c.row_4_entry);
        // ESC echoes nothing, so [yn] stays whole, and the position goes back to the start of the
        // row.
        if (c.chosen == no_choice) {
            EXPECT_EQ(screen_row(4), dial_line(kind, shown));
            // The extra parentheses keep the macro from taking the comma inside the braces as one
            // between its arguments.
            EXPECT_EQ(Screen::position(), (ScreenPosition{4, 1}));
        } else {
            EXPECT_EQ(screen_row(4), chosen_line(kind, shown));
            EXPECT_EQ(Screen::position(), (ScreenPosition{4, 11}));
        }
        EXPECT_EQ(screen_row(5), padded("")) << "the Dial line ran past its row";
        EXPECT_EQ(fake_keyboard_remaining(), 0u);
        EXPECT_EQ(Screen::cells().foreground, 7);
        EXPECT_EQ(Screen::cells().background, 1);
        // Neither a choice nor ESC may change a byte of the directory.
        EXPECT_EQ(image_of(directory), image);
    }
}

TEST_F(SelectEntryTest, TheClockPanelRunsWhileTheDialLineWaits) {
    Bytes image = empty_image(layout_r20);
    put_entry(image, layout_r20, 3, "Ann Example", "555-0103", "ANN");
    DialDirectory directory = directory_with(layout_r20, image);
    start_screen();
    fake_keyboard_script({no_key, no_key, 'y'});

    EXPECT_EQ(select_entry(directory), 3);
    // A lone entry is offered again after a refusal, so the 3 above would come out even if no_key
    // moved on; the clock's text has to be checked on its own.
    EXPECT_EQ(screen_row(3), padded("Time: 9:05:05"));
}

}  // namespace
