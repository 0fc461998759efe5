// The width probe's rule for its answer: the first report on the probe's row
// while the answer is awaited answers it, and the cursor two columns on from
// the glyph means a terminal that drew it two cells wide. The answer is
// awaited from when the probe has gone out to the terminal, however long it
// waited in the queue of a slow line before that.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "width_probe.h"

namespace {

// Sends the probe after a frame, as the terminal does; the bytes it rendered.
std::string send_probe() {
    ShownTerminal terminal;
    terminal.charset = charset_named("UTF-8");
    ScreenCells now{};
    std::string out;
    WidthProbe::start(true);
    WidthProbe::append(terminal, now, out, 0);
    return out;
}

TEST(WidthProbe, TheFirstReportOnItsRowAnswersIt) {
    struct Case {
        std::vector<CursorReport> reports;
        bool wide;
    };
    const Case cases[] = {
        {{{2, 3}}, true},
        {{{2, 2}}, false},
        {{{3, 2}}, false},           // row and column the other way round: no answer
        {{{3, 2}, {2, 3}}, true},    // a report of another row leaves it awaited
        {{{2, 2}, {2, 3}}, false},   // once answered, later reports change nothing
        {{{5, 3}, {2, 1}}, false},
    };
    for (const Case& c : cases) {
        const std::string out = send_probe();
        WidthProbe::note_output_taken(static_cast<long long>(out.size()));
        for (CursorReport report : c.reports) WidthProbe::take_report(report);
        EXPECT_EQ(WidthProbe::found_wide(), c.wide) << c.reports.size() << " reports, first " << c.reports[0].row
                                                    << ";" << c.reports[0].column;
    }
}

// A probe that waits in the queue longer than the answer's patience is still
// answered once it has gone out; a report while it has not shows that it has.
TEST(WidthProbe, ItsPatienceCountsFromWhenItHasGoneOut) {
    const std::string out = send_probe();
    ASSERT_TRUE(WidthProbe::waits_to_go_out());
    WidthProbe::note_output_taken(0);  // the request not yet taken
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_TRUE(WidthProbe::answer_awaited());
    EXPECT_EQ(WidthProbe::answer_awaited_until_ns(), 0);
    WidthProbe::note_output_taken(static_cast<long long>(out.size()));
    EXPECT_FALSE(WidthProbe::waits_to_go_out());
    EXPECT_NE(WidthProbe::answer_awaited_until_ns(), 0);
    WidthProbe::take_report({2, 3});
    EXPECT_TRUE(WidthProbe::found_wide());

    send_probe();
    WidthProbe::take_report({2, 3});
    EXPECT_TRUE(WidthProbe::found_wide());
    EXPECT_FALSE(WidthProbe::answer_awaited());
}

}  // namespace
