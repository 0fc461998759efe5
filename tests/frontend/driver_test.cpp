// Whole runs of both editions on temporary dial files: the frame, the refusals
// before anything is read (no file, a file of the wrong size, no entry to
// offer), ESC in the selection, a run to the call, and a failed write-back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "dial_directory.h"
#include "driver.h"
#include "fakes.h"
#include "screen.h"
#include "test_support.h"

namespace {

using DriverTest = FrontendTest;

const std::string please_correct = "Please correct this problem, and restart the program.";
const std::string error_text = "Error exit (ERRORLEVEL=4)";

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

// Rows from 4 on: the message, the request to correct it and the error exit.
void expect_refusal(const std::string& message) {
    EXPECT_EQ(screen_row(4), padded(message));
    EXPECT_EQ(screen_row(5), padded(please_correct));
    EXPECT_EQ(screen_row(6), padded(error_text));
    EXPECT_EQ(screen_attribute(4, 1), attribute(7, 1));
}

TEST_F(DriverTest, DrawsTheFrameAndRefusesToRunWithoutAFile) {
    for (const DirectoryLayout* layout : both_layouts) {
        SCOPED_TRACE(layout->title_text);
        fakes_reset();
        EXPECT_EQ(run_program(*layout, {}), 4);

        std::string bar(29, '\xCD');
        EXPECT_EQ(screen_row(1), bar + layout->title_text + bar);
        for (int column = 1; column <= screen_columns; ++column)
            EXPECT_EQ(screen_attribute(1, column), attribute(4, 7)) << column;
        for (int row = 2; row <= screen_rows; ++row)
            for (int column = 1; column <= screen_columns; ++column)
                EXPECT_EQ(screen_attribute(row, column) >> 4, 1) << row << "," << column;
        EXPECT_EQ(screen_row(2), padded("Date: Wednesday - 12/25/91"));
        EXPECT_EQ(screen_row(3), padded("Time: 9:05:03"));
        expect_refusal("Input PROCOMM dial file cannot be NULL.");
        EXPECT_TRUE(Screen::cells().cursor_visible);
    }
}

TEST_F(DriverTest, AFileThatCannotBeOpenedIsReportedWithItsPath) {
    TempDir temp;
    std::string missing = temp.file("none.dir");
    std::string no_folder = temp.file("gone/dial.dir");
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
        {"further arguments change nothing", {missing, "extra", "more"}, missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes_reset();
        EXPECT_EQ(run_program(layout_r20, c.arguments), 4);
        expect_refusal("Input PROCOMM dial file '" + c.path + "' does not exist.");
    }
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
    EXPECT_EQ(screen_row(next_row + 1), padded(error_text));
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

        EXPECT_EQ(run_program(layout, {path}), 4);
        EXPECT_EQ(read_file(path), file);
        if (c.refused) {
            expect_refusal("Input PROCOMM dial file '" + path + "' is not a Release " + layout.release_name +
                           " dial file.");
            EXPECT_EQ(fake_keyboard_remaining(), 1u);
        } else {
            EXPECT_TRUE(screen_row(4).starts_with("Dial? [yn] WHO='Ann Example'"));
            EXPECT_EQ(screen_row(5), padded(error_text));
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

        EXPECT_EQ(run_program(*layout, {path}), 4);
        EXPECT_EQ(read_file(path), file);
        expect_refusal("No entry to dial in PROCOMM dial file '" + path + "'.");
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
        EXPECT_EQ(screen_row(5), padded(error_text));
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

// The write-back fails: the process may not write to files at all for the
// length of the run (the limit on file size set to 0).
TEST_F(DriverTest, AFailedWriteBackEndsTheRunBeforeTheTimeEntry) {
    TempDir temp;
    std::string path = temp.file("d");
    write_file(path, dial_file(layout_r20, layout_r20.image_size));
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

    EXPECT_EQ(status, 4);
    EXPECT_EQ(row_starting_with("Please enter the time"), 0);
    bool path_shown = false;
    for (int row = 6; row <= screen_rows; ++row) path_shown |= screen_row(row).find(path) != std::string::npos;
    EXPECT_TRUE(path_shown) << "the failure does not name the file";
    EXPECT_NE(row_starting_with(error_text, 6), 0);
}

}  // namespace
