// The call-time dialogue: key streams through enter_call_time giving a time,
// the call now (status 0), a rejection and a new entry, or the error exit
// (status 4), with the rows and colours they leave on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_time.h"
#include "exits.h"
#include "fakes.h"
#include "screen.h"
#include "script_dialogue.h"
#include "test_support.h"

namespace {

using CallTimeTest = FrontendTest;

const std::string& prompt = time_prompt;

struct Outcome {
    int status;  // -1: the dialogue returned a time
    CallTime time;
};

// The status the run ends with after the entry, the error exit's text
// written where the entry left the text position.
int status_of(TimeEntryEnd end) {
    switch (end) {
    case TimeEntryEnd::time_given: return -1;
    case TimeEntryEnd::call_now: return call_now_status;
    case TimeEntryEnd::given_up:
    case TimeEntryEnd::input_ended: break;
    }
    return ended_status([] { error_exit(); });
}

// The dialogue as the driver runs it after 'n' to the script question in
// ringwait20: the text position at (5, 39).
Outcome run_dialogue(const std::vector<int>& codes) {
    start_screen();
    Screen::move_to(5, 39);
    fake_keyboard_script(codes);
    TimeEntry entry = enter_call_time();
    return {status_of(entry.end), entry.time};
}

struct ValidCase {
    const char* typed;
    CallTime time;
    std::string echo;       // what row 11 shows from column 54 on
    std::string requested;  // row 12
};

const ValidCase valid_cases[] = {
    {"7\r", {7, 0, 0}, "7", "Requested time: 7:00:00"},
    {":5\r", {0, 5, 0}, ":5", "Requested time: 0:05:00"},
    {"1:2:3\r", {1, 2, 3}, "1:2:3", "Requested time: 1:02:03"},
    {"007:30\r", {7, 30, 0}, "007:30", "Requested time: 7:30:00"},
    {"23:59:59\r", {23, 59, 59}, "23:59:59", "Requested time: 23:59:59"},
    {"0:0:1\r", {0, 0, 1}, "0:0:1", "Requested time: 0:00:01"},
    {"12\b7\r", {7, 0, 0}, "7", "Requested time: 7:00:00"},       // BSP starts again
    {"9:\b0:0:1\r", {0, 0, 1}, "0:0:1", "Requested time: 0:00:01"},  // ... with every field 0
    {"24\r7\r", {7, 0, 0}, "7", "Requested time: 7:00:00"},       // rejected, then asked again
    {"1x2\r", {12, 0, 0}, "12", "Requested time: 12:00:00"},      // other codes are ignored
    {"000000000000000007\r", {7, 0, 0}, "000000000000000007", "Requested time: 7:00:00"},
};

TEST_F(CallTimeTest, AValidTimeIsShownAndReturned) {
    for (const ValidCase& c : valid_cases) {
        SCOPED_TRACE(c.typed);
        fakes_reset();
        Outcome outcome = run_dialogue(keys(c.typed));
        ASSERT_EQ(outcome.status, -1) << "the dialogue ended the program";
        EXPECT_EQ(outcome.time.hours, c.time.hours);
        EXPECT_EQ(outcome.time.minutes, c.time.minutes);
        EXPECT_EQ(outcome.time.seconds, c.time.seconds);
        EXPECT_EQ(screen_row(11), overlay(padded(prompt), 54, c.echo));
        EXPECT_EQ(screen_row(12), padded(c.requested));
        EXPECT_EQ(screen_attribute(11, 1), attribute(7, 1));
        EXPECT_EQ(screen_attribute(11, 54), attribute(15, 1)) << "the echo is bright white";
        EXPECT_EQ(screen_attribute(12, 1), attribute(7, 1));
        EXPECT_EQ(Screen::position(), (ScreenPosition{12, static_cast<int>(c.requested.size()) + 1}));
        EXPECT_EQ(fake_keyboard_remaining(), 0u);
    }
}

TEST_F(CallTimeTest, TheHelpLinesAndThePromptStandBelowTheScriptQuestion) {
    Outcome outcome = run_dialogue(keys("7\r"));
    ASSERT_EQ(outcome.status, -1);
    EXPECT_EQ(screen_row(6), padded(""));
    EXPECT_EQ(screen_row(7), padded("Press BSP to correct calling time."));
    EXPECT_EQ(screen_row(8), padded("      CR to call without waiting."));
    EXPECT_EQ(screen_row(9), padded("      ESC to exit with error."));
    EXPECT_EQ(screen_row(10), padded(""));
    EXPECT_EQ(screen_text(11, 1, 53), prompt);
    for (int row : {7, 8, 9, 11}) EXPECT_EQ(screen_attribute(row, 7), attribute(7, 1)) << row;
}

TEST_F(CallTimeTest, TheRowsFollowWhereTheScriptDialogueLeftThePosition) {
    struct {
        const char* name;
        const DirectoryLayout* layout;
        int answer;
        int help_row;
    } cases[] = {
        {"n in ringwait20", &layout_r20, 'n', 7},
        {"n in ringwait11", &layout_r11, 'n', 7},
        {"ESC at the question", &layout_r20, 27, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes_reset();
        DialDirectory& directory = DialDirectory::obtain(*c.layout);
        start_screen();
        Screen::move_to(4, 11);
        fake_keyboard_script(std::vector<int>{c.answer} + keys("7\r"));
        attach_script(*c.layout, directory.slot_script());
        CallTime time = enter_call_time().time;
        EXPECT_EQ(time.hours, 7);
        EXPECT_EQ(row_starting_with("Press BSP"), c.help_row);
        EXPECT_EQ(row_starting_with("Please enter the time"), c.help_row + 4);
        EXPECT_EQ(row_starting_with("Requested time: 7:00:00"), c.help_row + 5);
    }
}

TEST_F(CallTimeTest, NineteenCharactersPutTheRequestedTimeOneRowLower) {
    struct {
        const char* typed;
        int requested_row;
    } cases[] = {{"000000000000000007\r", 12}, {"0000000000000000007\r", 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        fakes_reset();
        Outcome outcome = run_dialogue(keys(c.typed));
        ASSERT_EQ(outcome.status, -1);
        EXPECT_EQ(outcome.time.hours, 7);
        EXPECT_EQ(row_starting_with("Requested time: 7:00:00"), c.requested_row);
        EXPECT_EQ(Screen::position().row, c.requested_row);
    }
}

TEST_F(CallTimeTest, AnAllZeroEntryCallsNow) {
    for (const char* typed : {"\r", "0\r", "0:0:0\r", "00:00:00\r", ":\r", ":::\r", "5\b\r"}) {
        SCOPED_TRACE(typed);
        fakes_reset();
        EXPECT_EQ(run_dialogue(keys(typed)).status, 0);
        EXPECT_EQ(screen_row(12), padded("Requested time is NOW!!"));
        EXPECT_EQ(screen_attribute(12, 1), attribute(7, 1));
    }
}

// Each of these is refused and asked for again; the ESC that follows ends the
// run, so a time taken instead shows as a return.
TEST_F(CallTimeTest, AnImpossibleTimeIsRefused) {
    const char* refused[] = {
        "24:00:00\r", "24\r", "0:60\r", "0:0:60\r",
        "65549\r",      // would be 13 in 16 bits
        "131085\r",     // likewise
        "0:65537\r",    // would be 1
        "0:0:65538\r",  // would be 2
        "65535\r", "99999999\r",
        "1:2:3:4\r",    // there is no fourth field
    };
    for (const char* typed : refused) {
        SCOPED_TRACE(typed);
        fakes_reset();
        EXPECT_EQ(run_dialogue(keys(typed) + std::vector<int>{27}).status, 4);
        EXPECT_EQ(screen_text(11, 1, 53), prompt) << "the prompt row moved";
        EXPECT_EQ(screen_row(12), padded("Error exit (ERRORLEVEL=4)"));
    }
}

TEST_F(CallTimeTest, TheRefusalStandsInYellowBehindTheRequestedTimeUntilTheNextKey) {
    start_screen();
    Screen::move_to(5, 39);
    fake_keyboard_script(keys("24\r") + std::vector<int>{stop_keys});
    EXPECT_THROW(enter_call_time(), KeysStopped);
    const std::string requested = "Requested time: 24:00:00";
    EXPECT_EQ(screen_row(12), padded(requested + "Time invalid, please reenter."));
    EXPECT_EQ(screen_attribute(12, 1), attribute(7, 1));
    EXPECT_EQ(screen_attribute(12, static_cast<int>(requested.size()) + 1), attribute(14, 1));
    // The new prompt covers columns 1 to 53 only; the rejected entry stays beside it.
    EXPECT_EQ(screen_row(11), overlay(padded(prompt), 54, "24"));
}

// BSP wipes the entry at once, before the next key is waited for (that the
// digits after it make a new time, the valid cases show).
TEST_F(CallTimeTest, BspBlanksTheEntryBeforeTheNextKey) {
    start_screen();
    Screen::move_to(5, 39);
    fake_keyboard_script(keys("12:34\b") + std::vector<int>{stop_keys});
    EXPECT_THROW(enter_call_time(), KeysStopped);
    EXPECT_EQ(screen_row(11), padded(prompt));
}

TEST_F(CallTimeTest, AColonAfterTheSecondsIsEchoedAndSoAreTheDigitsAfterIt) {
    EXPECT_EQ(run_dialogue(keys("01:02:03:45\r\x1b")).status, 4);
    // The ESC wiped eight cells from column 54; the rest of the entry stays.
    EXPECT_EQ(screen_text(11, 54, 11), std::string(8, ' ') + ":45");
    for (int column = 62; column <= 64; ++column)
        EXPECT_EQ(screen_attribute(11, column), attribute(15, 1)) << column;
}

// A pasted time is typed, never entered: its digits and colons are echoed and
// counted as typed keys, with the wipe before each, and the rest of it, its
// line end too, does nothing, so the dialogue waits on for a typed Enter.
TEST_F(CallTimeTest, APastedTimeIsTypedButNeverEntered) {
    struct {
        const char* name;
        std::vector<int> codes;
        std::string echo;  // row 11 from column 54 on
    } cases[] = {
        {"a time and its line end", pasted("23:30\r\n"), "23:30"},
        {"text around the time", pasted("at 7:45 pm\r"), "7:45"},
        {"typed and pasted keys in one entry", keys("1") + pasted("2:3") + keys(":4"), "12:3:4"},
        {"a paste after a refused time", keys("24\r") + pasted("7\r"), "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes_reset();
        start_screen();
        Screen::move_to(5, 39);
        fake_keyboard_script(c.codes + std::vector<int>{stop_keys});
        EXPECT_THROW(enter_call_time(), KeysStopped);
        EXPECT_EQ(screen_row(11), overlay(padded(prompt), 54, c.echo));
        EXPECT_EQ(screen_row(12), padded("")) << "the paste was entered, or left a message standing";
    }
    fakes_reset();
    Outcome outcome = run_dialogue(pasted("23:30\n") + keys("\r"));
    ASSERT_EQ(outcome.status, -1);
    EXPECT_EQ(outcome.time.hours, 23);
    EXPECT_EQ(outcome.time.minutes, 30);
    EXPECT_EQ(screen_row(12), padded("Requested time: 23:30:00"));
}

TEST_F(CallTimeTest, EscEndsTheRunThroughTheErrorExit) {
    EXPECT_EQ(run_dialogue(keys("12\x1b")).status, 4);
    EXPECT_EQ(screen_row(11), overlay(padded(prompt), 54, "12"));
    EXPECT_EQ(screen_row(12), padded("Error exit (ERRORLEVEL=4)"));
    EXPECT_EQ(screen_attribute(12, 1), attribute(7, 1));
    EXPECT_EQ(Screen::position(), (ScreenPosition{14, 1}));
}

}  // namespace
