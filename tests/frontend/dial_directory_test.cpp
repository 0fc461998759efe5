// The dial file's image in both layouts: the layout a size tells, which entries
// are empty, the texts of an entry, the copy into the dial slot, the script
// field, and a property test of whole runs: whatever the file holds and
// whatever the user does, only entry 0 of the file changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "dial_directory.h"
#include "fakes.h"
#include "test_support.h"

namespace {

using DialDirectoryTest = FrontendTest;

struct EmptyCase {
    const DirectoryLayout* layout;
    std::string who_start;  // the first bytes of who; the rest of the entry is zero
    bool empty;
};

std::string repeated(char c, std::size_t n) { return std::string(n, c); }

const EmptyCase empty_cases[] = {
    {&layout_r20, repeated(' ', 24), true},
    {&layout_r20, repeated(' ', 24) + "Zed", true},  // the 25th byte is not looked at
    {&layout_r20, repeated('.', 24), false},
    {&layout_r20, repeated(' ', 23) + "x", false},
    {&layout_r20, "A" + repeated(' ', 23), false},
    {&layout_r20, repeated(' ', 10) + '\0' + repeated(' ', 13), false},
    {&layout_r20, "", false},  // all zero bytes
    {&layout_r11, repeated('.', 24), true},
    {&layout_r11, repeated('.', 24) + "Zed", true},
    {&layout_r11, repeated(' ', 24), false},
    {&layout_r11, repeated('.', 23) + "x", false},
    {&layout_r11, repeated('.', 5) + '\0' + repeated('.', 18), false},
    {&layout_r11, "", false},
};

TEST_F(DialDirectoryTest, AnEntryIsEmptyWhenItsFirst24BytesAllHoldTheFill) {
    for (const EmptyCase& c : empty_cases) {
        SCOPED_TRACE(std::string(c.layout->title_text) + " who='" + c.who_start + "'");
        const DirectoryLayout& layout = *c.layout;
        Bytes image(layout.image_size, 0);
        put_bytes(image, layout, 7, 0, c.who_start);
        DialDirectory directory = directory_with(layout, image);
        EXPECT_EQ(directory.is_empty(7), c.empty);
    }
}

// The one rule of the release by size, at each of its edges: both programs
// and ringwait-slot go by it.
TEST_F(DialDirectoryTest, TheSizeTellsTheLayout) {
    const struct {
        std::size_t size;
        const DirectoryLayout* layout;
    } cases[] = {{0, nullptr},         {6149, nullptr},       {6150, &layout_r11},
                 {15049, &layout_r11}, {15050, &layout_r20}, {1 << 20, &layout_r20}};
    for (const auto& c : cases) EXPECT_EQ(layout_for_size(c.size), c.layout) << c.size << " bytes";
}

struct TextCase {
    const DirectoryLayout* layout;
    int index;
    std::string bytes;  // the start of the entry
    std::string who, number, script;
};

std::vector<TextCase> text_cases() {
    std::vector<TextCase> cases;
    for (const DirectoryLayout* layout : {&layout_r20, &layout_r11}) {
        std::size_t size = layout->entry_size;
        std::size_t script_at = layout->script_offset;
        std::string plain(size, '\0');
        plain.replace(0, 11, "Ann Example");
        plain.replace(25, 8, "555-0104");
        plain.replace(script_at, 3, "ANN");
        cases.push_back({layout, 4, plain, "Ann Example", "555-0104", "ANN"});

        // who without a zero byte in its 25 bytes runs on into number.
        std::string long_who(size, '\0');
        long_who.replace(0, 25, repeated('W', 25));
        long_who.replace(25, 2, "12");
        cases.push_back({layout, 4, long_who, repeated('W', 25) + "12", "12", ""});

        // No zero byte at all: each text ends with the entry, also in the last one.
        std::string full(size, 'x');
        for (int index : {5, static_cast<int>(layout->entry_count) - 1})
            cases.push_back({layout, index, full, full, full.substr(25), full.substr(script_at)});
    }
    return cases;
}

TEST_F(DialDirectoryTest, EntryTextsEndAtTheirZeroByteOrAtTheEndOfTheEntry) {
    for (const TextCase& c : text_cases()) {
        SCOPED_TRACE(std::string(c.layout->title_text) + " entry " + std::to_string(c.index) +
                     " who='" + c.who + "'");
        const DirectoryLayout& layout = *c.layout;
        Bytes image(layout.image_size, 'n');  // every other entry: no zero byte either
        put_bytes(image, layout, c.index, 0, c.bytes);
        DialDirectory directory = directory_with(layout, image);
        DialEntry entry = directory.entry(c.index);
        EXPECT_EQ(entry.who, c.who);
        EXPECT_EQ(entry.number, c.number);
        EXPECT_EQ(entry.script, c.script);
    }
}

TEST_F(DialDirectoryTest, PromoteCopiesTheEntryOverEntry0AndChangesNothingElse) {
    for (const DirectoryLayout* layout : {&layout_r20, &layout_r11}) {
        SCOPED_TRACE(layout->title_text);
        Bytes image = empty_image(*layout);
        put_entry(image, *layout, 0, "Old Slot", "555-0100", "OLDSLOT");
        put_entry(image, *layout, 5, "Bea Sample", "555-0105", "BEA");
        put_entry(image, *layout, 6, "Cy Example", "555-0106", "CY");
        DialDirectory directory = directory_with(*layout, image);

        directory.promote(5);

        Bytes expected = image;
        std::copy_n(image.begin() + static_cast<long>(entry_start(*layout, 5)), layout->entry_size,
                    expected.begin() + static_cast<long>(entry_start(*layout, 0)));
        EXPECT_EQ(image_of(directory), expected);
    }
}

TEST_F(DialDirectoryTest, TheSlotScriptRunsFromTheScriptOffsetToTheEndOfEntry0) {
    struct {
        const DirectoryLayout* layout;
        std::size_t offset, size;
    } cases[] = {{&layout_r20, 302, 22}, {&layout_r11, 200, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout->title_text);
        DialDirectory& directory = DialDirectory::obtain(*c.layout);
        std::span<unsigned char> field = directory.slot_script();
        EXPECT_EQ(field.data(), directory.storage + c.offset);
        EXPECT_EQ(field.size(), c.size);
    }
}

// One random whole run: what the file holds, which entry is chosen after how
// many refusals, and how the script dialogue and the time entry end.
enum class ScriptOutcome { escape_at_question, declined, no_files, accepted, escape_in_list };

struct RandomRun {
    Bytes file;
    std::vector<int> keys;
    std::vector<std::string> directory_names;
    int chosen = 0;
    Bytes field;  // what the dial slot's script field must hold afterwards
    int status = 0;
};

// Any key code except those listed.
int code_other_than(std::mt19937& random, std::initializer_list<int> excluded) {
    for (;;) {
        int code = static_cast<int>(random() % 256);
        if (std::find(excluded.begin(), excluded.end(), code) == excluded.end()) return code;
    }
}

// Writes a name and its zero byte into the field, as showing a name does.
void show_name(Bytes& field, const std::string& name) {
    std::copy(name.begin(), name.end(), field.begin());
    field[name.size()] = 0;
}

RandomRun random_run(const DirectoryLayout& layout, unsigned seed) {
    std::mt19937 random(seed);
    RandomRun run;

    // The file: random bytes, rich in line feeds, carriage returns and
    // end-of-file marks, often longer than the image (a Release 1.1 file stays
    // below the size of a Release 2.0 one), the last byte one of the three.
    std::size_t extra = seed % 3 == 0 ? 0 : random() % 3000;
    run.file.resize(layout.image_size + extra);
    const unsigned char special[] = {10, 13, 26};
    for (unsigned char& byte : run.file)
        byte = random() % 8 == 0 ? special[random() % 3] : static_cast<unsigned char>(random());
    run.file.back() = special[random() % 3];

    std::vector<int> in_use;
    for (int index = 1; index < static_cast<int>(layout.entry_count); ++index) {
        if (random() % 3 == 0) {
            std::fill_n(run.file.begin() + static_cast<long>(entry_start(layout, index)),
                        layout.empty_width, layout.empty_fill);
        } else if (index <= 98) {
            in_use.push_back(index);
        }
    }
    if (in_use.empty()) {
        run.file[entry_start(layout, 1)] = static_cast<unsigned char>(layout.empty_fill ^ 1);
        in_use.push_back(1);
    }

    std::size_t refusals = random() % (2 * in_use.size() + 3);
    run.chosen = in_use[refusals % in_use.size()];
    for (std::size_t i = 0; i < refusals; ++i) run.keys.push_back(code_other_than(random, {27, 'y', 'Y'}));
    run.keys.push_back(random() % 2 ? 'y' : 'Y');

    auto field_start = run.file.begin() + static_cast<long>(entry_start(layout, run.chosen) + layout.script_offset);
    run.field.assign(field_start, field_start + static_cast<long>(layout.entry_size - layout.script_offset));

    std::string extension = layout.script_pattern + 1;  // ".ASP" or ".CMD"
    std::vector<std::string> names;
    for (std::size_t n = 1 + random() % 3; names.size() < n;) {
        std::string base;
        for (std::size_t length = 1 + random() % 8; base.size() < length;)
            base += "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"[random() % 37];
        names.push_back(base);
    }
    for (const std::string& base : names) run.directory_names.push_back(base + extension);

    auto outcome = static_cast<ScriptOutcome>(random() % 5);
    if (outcome == ScriptOutcome::escape_at_question || outcome == ScriptOutcome::declined) {
        for (std::size_t i = random() % 4; i > 0; --i) run.keys.push_back(code_other_than(random, {27, 'y', 'n'}));
        run.keys.push_back(outcome == ScriptOutcome::declined ? 'n' : 27);
    } else if (outcome == ScriptOutcome::no_files) {
        run.directory_names.clear();
        run.keys.push_back('y');
        run.field[0] = 0;
    } else {
        run.keys.push_back('y');
        std::size_t steps = random() % 7;
        for (std::size_t step = 0; step <= steps; ++step) show_name(run.field, names[step % names.size()]);
        for (std::size_t step = 0; step < steps; ++step) run.keys.push_back(code_other_than(random, {27, 'y', 'Y'}));
        if (outcome == ScriptOutcome::accepted) {
            run.keys.push_back(random() % 2 ? 'y' : 'Y');
        } else {
            run.keys.push_back(27);
            run.field[0] = 0;
        }
    }

    // The time entry: CR calls now, ESC gives up; the file stays rewritten either way.
    bool now = random() % 2;
    run.keys.push_back(now ? 13 : 27);
    run.status = now ? 0 : 4;
    return run;
}

TEST_F(DialDirectoryTest, AWholeRunChangesEntry0OfTheFileAndNothingElse) {
    for (const DirectoryLayout* layout : {&layout_r20, &layout_r11}) {
        for (unsigned seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(layout->title_text) + " seed " + std::to_string(seed));
            fakes_reset();
            RandomRun run = random_run(*layout, seed);
            TempDir temp;
            std::string path = temp.file("dial.dir");
            write_file(path, run.file);
            fake_keyboard_script(run.keys);
            fake_directory(run.directory_names);

            ASSERT_EQ(run_program(*layout, {path}), run.status);

            Bytes after = read_file(path);
            ASSERT_EQ(after.size(), run.file.size());
            std::size_t slot = entry_start(*layout, 0);
            std::size_t slot_end = slot + layout->entry_size;
            std::size_t differing_outside = 0;
            for (std::size_t i = 0; i < after.size(); ++i)
                if ((i < slot || i >= slot_end) && after[i] != run.file[i]) ++differing_outside;
            EXPECT_EQ(differing_outside, 0u) << "bytes changed outside entry 0";

            Bytes chosen = entry_bytes(run.file, *layout, run.chosen);
            Bytes slot_now = entry_bytes(after, *layout, 0);
            EXPECT_TRUE(std::equal(slot_now.begin(), slot_now.begin() + static_cast<long>(layout->script_offset),
                                   chosen.begin()))
                << "entry 0 is not entry " << run.chosen << " before its script field";
            EXPECT_EQ(Bytes(slot_now.begin() + static_cast<long>(layout->script_offset), slot_now.end()), run.field)
                << "script field of entry 0";
        }
    }
}

}  // namespace
