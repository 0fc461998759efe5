// The check that a run was refused.
#include "refusal.h"

#include <gtest/gtest.h>

namespace {

constexpr std::size_t screen_width = 80;

// The row (1-based) without its trailing blanks; empty below the last row.
std::string trimmed(const EndedRun& run, int row) {
    if (row < 1 || static_cast<std::size_t>(row) > run.rows.size()) return "";
    std::string text = run.rows[static_cast<std::size_t>(row - 1)];
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

void expect_refused(const EndedRun& run, const std::string& message, int row) {
    EXPECT_EQ(run.status, 4);
    // A message wider than the screen goes on in the rows below; the text after
    // it starts on the row below the one where the message left the position.
    const int message_rows = static_cast<int>(message.size() / screen_width);
    std::string shown;
    for (int r = row; r <= row + message_rows; ++r)
        shown += r == row + message_rows ? trimmed(run, r) : run.rows.at(static_cast<std::size_t>(r - 1));
    EXPECT_EQ(shown, message);
    EXPECT_EQ(trimmed(run, row + message_rows + 1), please_correct);
    EXPECT_EQ(trimmed(run, row + message_rows + 2), error_exit_text);
    for (std::size_t i = 0; i < message.size(); ++i) {
        auto r = static_cast<std::size_t>(row - 1) + i / screen_width;
        if (r >= run.colours.size()) break;
        const ShownColours& colours = run.colours[r].at(i % screen_width);
        EXPECT_TRUE(colours.foreground == 7 && colours.background == 1)
            << "character " << i + 1 << " of the message is " << colours.foreground << " on " << colours.background;
    }
}
