// The countdown: the count to the next occurrence of the requested time, the
// arrival (status 0), a key before it (status 4), the end of input, which
// gives nothing up, and a clock that jumps: a requested second passed between
// two samples still arrives, a clock set back does not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "call_time.h"
#include "countdown.h"
#include "exits.h"
#include "fakes.h"
#include "keyboard.h"
#include "screen.h"
#include "test_support.h"

namespace {

using CountdownTest = FrontendTest;

// The label is 22 characters long, so the eight digits stand in columns 23 to 30.
std::string count_line(const char* digits) { return padded(std::string("Time left in seconds: ") + digits); }

// One clock reading, the requested time, and the count as it must appear, zero-padded to eight
// digits.
struct CountCase {
    int hour, minute, second;
    CallTime target;
    const char* digits;
};

// A time already passed today counts to tomorrow: 10:45:00 to 10:30:00 is 86400 - 900 = 85500. An
// equal time gives 0, not a whole day.
const CountCase count_cases[] = {
    {10, 45, 0, {10, 30, 0}, "00085500"},  // earlier in the same hour: tomorrow
    {23, 59, 59, {0, 0, 1}, "00000002"},
    {10, 0, 0, {9, 59, 59}, "00086399"},
    {10, 0, 0, {11, 0, 0}, "00003600"},
    {10, 0, 0, {10, 0, 1}, "00000001"},
    {10, 0, 0, {10, 0, 0}, "00000000"},
};

TEST_F(CountdownTest, DrawsTheSecondsToTheNextOccurrenceOfTheTime) {
    for (const CountCase& c : count_cases) {
        SCOPED_TRACE(c.digits);
        fakes_reset();
        fake_clock_set(2024, 3, 5, c.hour, c.minute, c.second);
        // Turned on first, so that the last check proves the drawing itself hides the cursor.
        Screen::set_cursor_visible(1);
        // atoi reads base 10 whatever the leading zeros, so "00085500" is compared as 85500.
        EXPECT_EQ(draw_countdown(14, yellow, blue, c.target), std::atoi(c.digits));
        EXPECT_EQ(screen_row(14), count_line(c.digits));
        EXPECT_EQ(screen_attribute(14, 1), attribute(14, 1));
        // Column 30 holds the last digit, so label and count share one colour.
        EXPECT_EQ(screen_attribute(14, 30), attribute(14, 1));
        EXPECT_FALSE(Screen::cells().cursor_visible);
    }
}

// run_countdown from the text position that the requested-time line leaves on
// row 12, so the count stands on row 14, and the exit the driver takes after it.
int run_from_row_12(const CallTime& target, const std::vector<int>& codes) {
    start_screen();
    Screen::move_to(12, 24);
    fake_keyboard_script(codes);
    bool arrived = run_countdown(target);
    return ended_status([arrived] {
        if (arrived) call_now_exit();
        error_exit();
    });
}

// The clock panel on rows 2 and 3 must be in colour 15 when the run ends, whichever way it ended.
void expect_last_panel_bright_white() {
    EXPECT_EQ(screen_attribute(2, 1), attribute(15, 1));
    EXPECT_EQ(screen_attribute(3, 1), attribute(15, 1));
    EXPECT_EQ(Screen::cells().foreground, 15);
}

// The clock starts at 9:05:03 and each wait moves it on a second.
TEST_F(CountdownTest, TheRequestedSecondEndsTheRunWithStatus0AndLeavesAKeyUnread) {
    struct {
        const char* name;
        CallTime target;
        std::vector<int> codes;
        std::size_t unread;
    } cases[] = {
        {"two seconds ahead", {9, 5, 5}, {no_key, no_key}, 0},
        {"a key in the first sample", {9, 5, 3}, {'x'}, 1},
        {"a key in a later sample", {9, 5, 4}, {no_key, 'x'}, 1},
        {"no key left at all", {9, 5, 3}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes_reset();
        fake_clock_set(2024, 3, 5, 9, 5, 3);
        EXPECT_EQ(run_from_row_12(c.target, c.codes), 0);
        EXPECT_EQ(fake_keyboard_remaining(), c.unread);
        EXPECT_EQ(screen_row(14), count_line("00000000"));
        EXPECT_EQ(screen_attribute(14, 1), attribute(14, 1));
        EXPECT_EQ(screen_row(3), padded("Time: 9:05:0" + std::to_string(c.target.seconds)));
        expect_last_panel_bright_white();
        EXPECT_EQ(Screen::position(), (ScreenPosition{16, 1}));
        EXPECT_EQ(screen_row(17), padded("")) << "nothing is written on arrival";
    }
}

TEST_F(CountdownTest, AKeyBeforeArrivalIsConsumedAndEndsTheRunWithStatus4) {
    // The braced list needs a single type, hence int{'x'}. Code 0 is in it because it counts as a
    // key, unlike no_key.
    for (int key : {int{'x'}, 13, 27, 0, key_paste}) {
        SCOPED_TRACE(key);
        fakes_reset();
        fake_clock_set(2024, 3, 5, 9, 5, 3);
        EXPECT_EQ(run_from_row_12({9, 5, 10}, {no_key, key}), 4);
        EXPECT_EQ(fake_keyboard_remaining(), 0u);
        // The first sample shows 7 seconds and finds no key; one wait later 6 are left, and the
        // key ends the run there.
        EXPECT_EQ(screen_row(14), count_line("00000006"));
        expect_last_panel_bright_white();
        EXPECT_EQ(screen_row(16), padded(""));
        EXPECT_EQ(screen_row(17), padded("Error exit (ERRORLEVEL=4)"));
        EXPECT_EQ(screen_attribute(17, 1), attribute(15, 1));
    }
}

// The end of input is no key: the countdown goes on to the call, and once the
// input has ended it sleeps to each next second without looking at the
// keyboard again (the stand-in fails a look then). A sleep that goes over the
// requested second (the machine suspended) still arrives.
TEST_F(CountdownTest, TheEndOfInputGoesOnToTheCall) {
    const struct {
        const char* name;
        std::vector<int> codes;
        long sleep_seconds;  // how far each sleep moves the clock
        long sleeps;         // from the end of input to the call
        const char* shown;   // the panel's time at the call
    } cases[] = {
        {"the end of input at once", {}, 1, 7, "9:05:10"},
        {"the end of input after a second", {no_key}, 1, 6, "9:05:10"},
        {"the end of input after three seconds", {no_key, no_key, no_key}, 1, 4, "9:05:10"},
        {"a sleep over the requested second", {}, 5, 2, "9:05:13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes_reset();
        fake_clock_set(2024, 3, 5, 9, 5, 3);
        fake_terminal_sleep_seconds(c.sleep_seconds);
        EXPECT_EQ(run_from_row_12({9, 5, 10}, c.codes), 0);
        EXPECT_EQ(fake_terminal_sleeps(), c.sleeps);
        EXPECT_EQ(screen_row(3), padded(std::string("Time: ") + c.shown));
        EXPECT_EQ(screen_row(14), count_line("00000000"));
        expect_last_panel_bright_white();
        EXPECT_EQ(Screen::position(), (ScreenPosition{16, 1}));
        EXPECT_EQ(screen_row(17), padded(""));
    }
}

// A run whose clock moves by uneven steps, with the status and the count it must end on.
struct JumpCase {
    const char* name;
    int hour, minute, second;
    CallTime target;
    std::vector<long> steps;  // what each wait adds to the clock
    std::vector<int> codes;
    int status;
    const char* last_digits;
};

const JumpCase jump_cases[] = {
    {"a jump over the requested second", 10, 0, 0, {10, 0, 5}, {10}, {no_key}, 0, "00000000"},
    {"a jump over it across midnight", 23, 59, 58, {0, 0, 1}, {5}, {no_key}, 0, "00000000"},
    {"an hour skipped forward", 1, 59, 58, {2, 30, 0}, {1, 3600}, {no_key, no_key}, 0, "00000000"},
    {"a sleep of a second under half a day", 10, 0, 0, {10, 0, 5}, {43199}, {no_key}, 0, "00000000"},
    {"a sleep of half a day", 10, 0, 0, {10, 0, 5}, {43200}, {no_key, 'x'}, 4, "00043205"},
    {"a clock set back over it", 10, 0, 10, {10, 0, 5}, {-10}, {no_key, 'x'}, 4, "00000005"},
    {"a clock set back, the time still ahead", 10, 0, 10, {12, 0, 0}, {-10}, {no_key, 'x'}, 4, "00007200"},
};

TEST_F(CountdownTest, ARequestedSecondBetweenTwoSamplesStillArrives) {
    for (const JumpCase& c : jump_cases) {
        SCOPED_TRACE(c.name);
        fakes_reset();
        fake_clock_set(2024, 3, 5, c.hour, c.minute, c.second);
        fake_clock_tick_steps(c.steps);
        EXPECT_EQ(run_from_row_12(c.target, c.codes), c.status);
        EXPECT_EQ(screen_row(14), count_line(c.last_digits));
    }
}

}  // namespace
