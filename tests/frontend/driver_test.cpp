// Whole runs of both editions on temporary dial files: the frame, the refusals
// before anything is read (no file, a file of the wrong size, no entry to
// offer), ESC in the selection, a run to the call, the write-back of the dial
// slot alone, and every way a call on the file can fail or be cut short.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dial_directory.h"
#include "driver.h"
#include "fakes.h"
#include "screen.h"
#include "test_support.h"

namespace {

using DriverTest = FrontendTest;

const DirectoryLayout* const both_layouts[] = {&layout_r20, &layout_r11};

// A dial file of the given size: an image with a few entries in use, then bytes
// of no meaning beyond it.
Bytes dial_file(const DirectoryLayout& layout, std::size_t size) {
    Bytes file = empty_image(layout);
    put_entry(file, layout, 2, "Ann Example", "555-0102", "ANN");
    put_entry(file, layout, 4, "Bo Sample", "555-0104", "BO");
    file.resize(size, 0);
    for (std::size_t i = layout.image_size; i < size; ++i) file[i] = static_cast<unsigned char>(i);
    return file;
}

// The file after a run that took entry 2 and kept its script name.
Bytes with_entry_2_in_the_slot(const DirectoryLayout& layout, Bytes file) {
    Bytes chosen = entry_bytes(file, layout, 2);
    std::copy(chosen.begin(), chosen.end(), file.begin() + static_cast<long>(entry_start(layout, 0)));
    return file;
}

TEST_F(DriverTest, DrawsTheFrameAndRefusesToRunWithoutAFile) {
    for (const DirectoryLayout* layout : both_layouts) {
        SCOPED_TRACE(layout->title_text);
        fakes_reset();
        int status = run_program(*layout, {});

        std::string bar(29, '\xCD');
        EXPECT_EQ(screen_row(1), bar + layout->title_text + bar);
        for (int column = 1; column <= screen_columns; ++column)
            EXPECT_EQ(screen_attribute(1, column), attribute(4, 7)) << column;
        for (int row = 2; row <= screen_rows; ++row)
            for (int column = 1; column <= screen_columns; ++column)
                EXPECT_EQ(screen_attribute(row, column) >> 4, 1) << row << "," << column;
        EXPECT_EQ(screen_row(2), padded("Date: Wednesday - 12/25/91"));
        EXPECT_EQ(screen_row(3), padded("Time: 9:05:03"));
        expect_refused(ended_run(status), "Input PROCOMM dial file cannot be NULL.");
        EXPECT_TRUE(Screen::cells().cursor_visible);
    }
}

TEST_F(DriverTest, AFileThatCannotBeOpenedIsReportedWithItsPath) {
    TempDir temp;
    std::string missing = temp.file("none.dir");
    std::string no_folder = temp.file("gone/dial.dir");
    // Line ends in a path show as glyphs and move nothing.
    std::string line_ends = temp.file("one\ntwo\rthree.dir");
    // A read-only dial file, refused even where the user's rights would let it open.
    std::string read_only = temp.file("locked.dir");
    write_file(read_only, dial_file(layout_r20, layout_r20.image_size));
    chmod(read_only.c_str(), 0444);
    struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string path;
    } cases[] = {
        {"a missing file", {missing}, missing},
        {"a missing folder", {no_folder}, no_folder},
        {"a folder", {temp.path}, temp.path},
        {"a device", {"/dev/null"}, "/dev/null"},
        {"a read-only file", {read_only}, read_only},
        {"an empty argument", {""}, ""},
        {"line ends in the path", {line_ends}, line_ends},
        {"further arguments change nothing", {missing, "extra", "more"}, missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes_reset();
        expect_refused(ended_run(run_program(layout_r20, c.arguments)),
                       "Input PROCOMM dial file '" + c.path + "' does not exist.");
    }
}

// A path's characters show as the keyboard reads them in the locale's set:
// UTF-8 e acute as the code page's e acute; bytes that are no character of
// the set, and a C1 control, as their glyphs.
TEST_F(DriverTest, APathShowsItsCharactersInTheLocalesSet) {
    TempDir temp;
    const std::string utf8_name = temp.file("Caf\xc3\xa9.dir");
    const std::string c1_name = temp.file("x\xc2\x9b" "2J.dir");
    const struct {
        const char* lc_all;
        std::string path;
        std::string shown;
    } cases[] = {
        {"C.UTF-8", utf8_name, temp.file("Caf\x82.dir")},
        {"C", utf8_name, utf8_name},
        {"C.UTF-8", c1_name, c1_name},
    };
    const char* saved = std::getenv("LC_ALL");
    const std::string saved_value = saved != nullptr ? saved : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lc_all) + " " + c.path);
        setenv("LC_ALL", c.lc_all, 1);
        fakes_reset();
        expect_refused(ended_run(run_program(layout_r20, {c.path})),
                       "Input PROCOMM dial file '" + c.shown + "' does not exist.");
    }
    if (saved != nullptr)
        setenv("LC_ALL", saved_value.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST_F(DriverTest, AMessageWiderThanTheScreenIsWrittenWhole) {
    TempDir temp;
    std::string path = temp.file(std::string(99, 'd') + ".dir");
    std::string message = "Input PROCOMM dial file '" + path + "' does not exist.";
    ASSERT_NE(message.size() % 80, 0u);

    EXPECT_EQ(run_program(layout_r20, {path}), 4);
    EXPECT_EQ(screen_span(4, static_cast<int>(message.size())), message);
    int next_row = 4 + static_cast<int>(message.size()) / 80 + 1;
    EXPECT_EQ(screen_row(next_row), padded(please_correct));
    EXPECT_EQ(screen_row(next_row + 1), padded(error_exit_text));
}

TEST_F(DriverTest, AFileOfTheWrongSizeIsRefusedUntouched) {
    struct {
        const DirectoryLayout* layout;
        std::size_t size;
        bool refused;
    } cases[] = {
        {&layout_r20, 15049, true},  {&layout_r20, 6150, true},   {&layout_r20, 0, true},
        {&layout_r20, 15050, false}, {&layout_r20, 16000, false}, {&layout_r11, 6149, true},
        {&layout_r11, 15050, true},  {&layout_r11, 20000, true},  {&layout_r11, 6150, false},
        {&layout_r11, 15049, false},
    };
    for (const auto& c : cases) {
        const DirectoryLayout& layout = *c.layout;
        SCOPED_TRACE(std::string(layout.title_text) + std::to_string(c.size));
        fakes_reset();
        TempDir temp;
        std::string path = temp.file("d");
        Bytes file = dial_file(layout, std::max(c.size, layout.image_size));
        file.resize(c.size);
        write_file(path, file);
        fake_keyboard_script({27});

        EndedRun run = ended_run(run_program(layout, {path}));
        EXPECT_EQ(read_file(path), file);
        if (c.refused) {
            expect_refused(run, "Input PROCOMM dial file '" + path + "' is not a Release " + layout.release_name +
                                    " dial file.");
            EXPECT_EQ(fake_keyboard_remaining(), 1u);
        } else {
            EXPECT_EQ(run.status, 4);
            EXPECT_TRUE(screen_row(4).starts_with("Dial? [yn] WHO='Ann Example'"));
            EXPECT_EQ(screen_row(5), padded(error_exit_text));
        }
    }
}

TEST_F(DriverTest, AFileWithNoEntryToOfferIsRefusedUntouched) {
    for (const DirectoryLayout* layout : both_layouts) {
        SCOPED_TRACE(layout->title_text);
        fakes_reset();
        TempDir temp;
        std::string path = temp.file("d");
        Bytes file = empty_image(*layout);
        put_entry(file, *layout, 0, "Slot Example", "555-0100", "SLOT");
        put_entry(file, *layout, 99, "Gus Example", "555-0199", "GUS");
        write_file(path, file);

        expect_refused(ended_run(run_program(*layout, {path})), "No entry to dial in PROCOMM dial file '" + path + "'.");
        EXPECT_EQ(read_file(path), file);
    }
}

TEST_F(DriverTest, EscInTheSelectionLeavesTheFileAsItWas) {
    for (const DirectoryLayout* layout : both_layouts) {
        SCOPED_TRACE(layout->title_text);
        fakes_reset();
        TempDir temp;
        std::string path = temp.file("d");
        Bytes file = dial_file(*layout, layout->image_size + 100);
        write_file(path, file);
        fake_keyboard_script(keys("n\x1b"));

        EXPECT_EQ(run_program(*layout, {path}), 4);
        EXPECT_EQ(read_file(path), file);
        EXPECT_TRUE(screen_row(4).starts_with("Dial? [yn] WHO='Bo Sample'"));
        EXPECT_EQ(screen_row(5), padded(error_exit_text));
    }
}

// The end of input is no key: in whichever dialogue it comes, the run gives up
// at once with status 4, the file as it is at that moment, and the error
// exit's text on the row below the dialogue. An ESC typed before it keeps its
// meaning. (In the countdown it gives nothing up: see the countdown's tests.)
TEST_F(DriverTest, TheEndOfInputGivesUpAtOnceAndWritesNothing) {
    struct Case {
        const char* where;
        std::string keys;
        bool written;    // whether the dial slot had been written back before the end
        int error_row;
    };
    const Case cases[] = {
        {"at the Dial line", "n", false, 5},
        {"at the script question", "y", false, 6},
        {"in the script list", "yyn", false, 6},
        {"at the time prompt, a row higher after ESC kept the script name", "y\x1b", true, 11},
        {"at the time prompt", "yn9", true, 12},
    };
    for (const DirectoryLayout* layout : both_layouts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(layout->title_text) + c.where);
            fakes_reset();
            TempDir temp;
            std::string path = temp.file("d");
            Bytes file = dial_file(*layout, layout->image_size);
            write_file(path, file);
            const std::string extension = layout == &layout_r20 ? ".ASP" : ".CMD";
            fake_directory({"DIAL" + extension, "NEXT" + extension});
            fake_keyboard_script(keys(c.keys));

            EXPECT_EQ(run_program(*layout, {path}), 4);
            EXPECT_EQ(read_file(path), c.written ? with_entry_2_in_the_slot(*layout, file) : file);
            EXPECT_EQ(row_starting_with(error_exit_text), c.error_row);
        }
    }
}

TEST_F(DriverTest, ARunToTheRequestedTimeRewritesTheFileAndEndsWithStatus0) {
    TempDir temp;
    std::string path = temp.file("d");
    Bytes file = dial_file(layout_r20, layout_r20.image_size);
    write_file(path, file);
    fake_directory({"DIAL.ASP"});
    fake_keyboard_script(keys("nyn9:05:05\r") + std::vector<int>{no_key, no_key});

    EXPECT_EQ(run_program(layout_r20, {path}), 0);

    Bytes expected = file;
    Bytes chosen = entry_bytes(file, layout_r20, 4);
    std::copy(chosen.begin(), chosen.end(), expected.begin() + static_cast<long>(entry_start(layout_r20, 0)));
    EXPECT_EQ(read_file(path), expected);
    EXPECT_EQ(screen_row(4), padded("Dial? [y]  WHO='Bo Sample' @(555-0104) ASP(BO)"));
    EXPECT_EQ(screen_row(5), padded("Do you want to add a script file? [n] "));
    EXPECT_EQ(screen_row(7), padded("Press BSP to correct calling time."));
    EXPECT_EQ(screen_row(11), padded("Please enter the time you wish to call (HH:MM:SS) ==>9:05:05"));
    EXPECT_EQ(screen_row(12), padded("Requested time: 9:05:05"));
    EXPECT_EQ(screen_row(14), padded("Time left in seconds: 00000000"));
    EXPECT_EQ(Screen::position(), (ScreenPosition{16, 1}));
}

// The write-back writes entry 0 alone, in one write at its offset, after it
// has made sure the path still names the file it read; then it syncs and closes.
TEST_F(DriverTest, TheWriteBackWritesTheDialSlotAloneThenSyncsAndCloses) {
    for (const DirectoryLayout* layout : both_layouts) {
        SCOPED_TRACE(layout->title_text);
        fakes_reset();
        TempDir temp;
        std::string path = temp.file("d");
        write_file(path, dial_file(*layout, layout->image_size));
        fake_keyboard_script(keys("yn\r"));

        EXPECT_EQ(run_program(*layout, {path}), 0);

        std::vector<FileCall> after_load;
        const FileCallMade* write = nullptr;
        bool loaded = false;
        for (const FileCallMade& call : fake_file_calls()) {
            if (loaded) after_load.push_back(call.call);
            if (call.call == FileCall::read) loaded = true;
            if (call.call == FileCall::write) write = &call;
        }
        EXPECT_EQ(after_load, (std::vector<FileCall>{FileCall::identify_path, FileCall::write, FileCall::sync,
                                                     FileCall::close}));
        ASSERT_NE(write, nullptr);
        EXPECT_EQ(write->offset, static_cast<std::int64_t>(layout->header_size));
        EXPECT_EQ(write->count, layout->entry_size);
    }
}

// A call on the file that a signal interrupts is made again, and a read or
// write that moves fewer bytes than asked goes on from where it stopped; a
// real failure is told and ends the run with status 4 before the time entry
// (whose CR would otherwise call now). The path ends in a carriage return and
// a line feed, which every message shows as glyphs in its place.
struct FileFailure {
    const char* name;
    FileCall call;
    int nth;
    int error;         // the errno it fails with, or 0 for a short count
    std::size_t most;  // bytes the short count moves
    const char* told;  // the message, with %s for the path; none when the run goes on
    int row;           // where the message stands
    bool written;      // whether the dial slot reached the file
};

const char* const missing = "Input PROCOMM dial file '%s' does not exist.";

const FileFailure file_failures[] = {
    {"the first look at the path interrupted", FileCall::identify_path, 1, EINTR, 0, nullptr, 0, true},
    {"the open interrupted", FileCall::open, 1, EINTR, 0, nullptr, 0, true},
    {"the look at the open file interrupted", FileCall::identify, 1, EINTR, 0, nullptr, 0, true},
    {"the read interrupted", FileCall::read, 1, EINTR, 0, nullptr, 0, true},
    {"a short read", FileCall::read, 1, 0, 100, nullptr, 0, true},
    {"a read of one byte", FileCall::read, 1, 0, 1, nullptr, 0, true},
    {"the check before the write interrupted", FileCall::identify_path, 2, EINTR, 0, nullptr, 0, true},
    {"the write interrupted", FileCall::write, 1, EINTR, 0, nullptr, 0, true},
    {"a short write", FileCall::write, 1, 0, 10, nullptr, 0, true},
    {"the sync interrupted", FileCall::sync, 1, EINTR, 0, nullptr, 0, true},
    {"the close interrupted, which has closed it", FileCall::close, 1, EINTR, 0, nullptr, 0, true},
    {"the path gone", FileCall::identify_path, 1, ENOENT, 0, missing, 4, false},
    {"no descriptor left", FileCall::open, 1, EMFILE, 0, missing, 4, false},
    {"the open file cannot be looked at", FileCall::identify, 1, EIO, 0, missing, 4, false},
    {"the read fails", FileCall::read, 1, EIO, 0, "Cannot read PROCOMM dial file '%s': Input/output error.", 4,
     false},
    {"the path gone before the write", FileCall::identify_path, 2, ENOENT, 0,
     "PROCOMM dial file '%s' was replaced or changed size while the program ran.", 6, false},
    {"the write fails", FileCall::write, 1, ENOSPC, 0,
     "Cannot write PROCOMM dial file '%s': No space left on device.", 6, false},
    {"the sync fails", FileCall::sync, 1, EIO, 0, "Cannot write PROCOMM dial file '%s': Input/output error.", 6,
     true},
    {"the close fails", FileCall::close, 1, EIO, 0, "Cannot close PROCOMM dial file '%s': Input/output error.", 6,
     true},
};

TEST_F(DriverTest, EveryFileCallIsRetriedWhenInterruptedAndEndsTheRunWhenItFails) {
    for (const DirectoryLayout* layout : both_layouts) {
        for (const FileFailure& c : file_failures) {
            SCOPED_TRACE(std::string(layout->title_text) + c.name);
            fakes_reset();
            TempDir temp;
            std::string path = temp.file("d\r\n");
            Bytes file = dial_file(*layout, layout->image_size);
            write_file(path, file);
            if (c.error != 0)
                fake_file_fail(c.call, c.nth, c.error);
            else
                fake_file_short(c.call, c.nth, c.most);
            fake_keyboard_script(keys("yn\r"));

            EndedRun run = ended_run(run_program(*layout, {path}));

            EXPECT_EQ(read_file(path), c.written ? with_entry_2_in_the_slot(*layout, file) : file);
            if (c.told == nullptr) {
                EXPECT_EQ(run.status, 0);
                EXPECT_EQ(screen_row(12), padded("Requested time is NOW!!"));
            } else {
                std::string message(c.told);
                message.replace(message.find("%s"), 2, path);
                expect_refused(run, message, c.row);
                EXPECT_EQ(row_starting_with(time_prompt), 0);
            }
            int opened = 0;
            int closes = 0;
            for (const FileCallMade& call : fake_file_calls()) {
                opened += call.call == FileCall::open && call.result >= 0 ? 1 : 0;
                closes += call.call == FileCall::close ? 1 : 0;
            }
            EXPECT_EQ(closes, opened) << "the file is closed once when it was opened, never when not";
        }
    }
}

// The write-back fails in the kernel: the process may not write to files at
// all for the length of the run (the limit on file size set to 0).
TEST_F(DriverTest, AFailedWriteBackEndsTheRunBeforeTheTimeEntry) {
    TempDir temp;
    std::string path = temp.file("d");
    Bytes file = dial_file(layout_r20, layout_r20.image_size);
    write_file(path, file);
    fake_directory({});
    fake_keyboard_script(keys("yn\r"));  // the CR would call now if the time entry came

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 0;
    sighandler_t saved_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    int status = run_program(layout_r20, {path});
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, saved_handler);

    expect_refused(ended_run(status), "Cannot write PROCOMM dial file '" + path + "': " + std::strerror(EFBIG) + ".",
                   6);
    EXPECT_EQ(row_starting_with(time_prompt), 0);
    EXPECT_EQ(read_file(path), file);
}

}  // namespace
