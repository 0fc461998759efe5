// The model of a whole run: the dial file's calls as the failure plans let
// them go, the keyboard and the clock, and each dialogue step by step as a
// user sees it, drawn on the model's own screen. Every text is written out
// here and in run_dialogues.cpp; the screen is kept as each key is read, as
// each wait begins and when the run ends.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "run_model_parts.h"

namespace run_model {

namespace {

constexpr const char* error_exit_text = "\r\nError exit (ERRORLEVEL=4)\r\n\n";

// The civil date of a day counted from 1 January 1970, and its weekday.
struct Date {
    int year, month, day, weekday;  // weekday 0 = Sunday
};

// The date of the day that many days after 1 January 1970, in the Gregorian calendar.
Date date_of(std::int64_t days) {
    Date d{};
    d.weekday = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1 January 1970 was a Thursday
    // Days from 1 March of year 0, in 400-year eras of 146097 days.
    std::int64_t z = days + 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t of_era = z - era * 146097;
    std::int64_t year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
    std::int64_t day_of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    std::int64_t march_month = (5 * day_of_year + 2) / 153;
    d.day = static_cast<int>(day_of_year - (153 * march_month + 2) / 5 + 1);
    d.month = static_cast<int>(march_month < 10 ? march_month + 3 : march_month - 9);
    d.year = static_cast<int>(year_of_era + era * 400 + (d.month <= 2 ? 1 : 0));
    return d;
}

}  // namespace

// Rows 2 and 3: the date and the time, each padded with blanks to the widest
// it can be, in the given foreground on blue; the cursor hidden.
void draw_panel(Run& run, int foreground) {
    static const char* const names[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    if (run.panel_clock != run.keys.clock) {
        std::int64_t seconds = run.keys.clock;
        std::int64_t days = (seconds >= 0 ? seconds : seconds - day + 1) / day;
        std::int64_t of_day = seconds - days * day;
        Date d = date_of(days);
        char date[40];
        std::snprintf(date, sizeof date, "Date: %s - %d/%02d/%02d", names[d.weekday], d.month, d.day, d.year - 1900);
        char time[24];
        std::snprintf(time, sizeof time, "Time: %d:%02d:%02d", static_cast<int>(of_day / 3600),
                      static_cast<int>(of_day / 60 % 60), static_cast<int>(of_day % 60));
        std::snprintf(run.panel_lines, sizeof run.panel_lines, "%-27s\n%-14s\n", date, time);
        run.panel_clock = seconds;
    }
    run.screen.cursor_shown = false;
    run.screen.background = blue;
    run.screen.set_foreground(foreground);
    run.screen.move(2, 1);
    run.screen.write(run.panel_lines);
}

// A wait in which no key comes: the screen stays as it is while it lasts,
// and the clock moves on.
void pass_wait(Run& run) {
    run.p.waits.push_back(run.screen);
    run.keys.wait();
}

// The wait of every dialogue: the panel is drawn on each pass, and a wait
// follows each drawing until a key is waiting.
void await_key(Run& run) {
    draw_panel(run, light_grey);
    while (!run.keys.key_waiting()) {
        pass_wait(run);
        draw_panel(run, light_grey);
    }
}

// Takes the waiting key (input_ended once the keys have run out), keeping
// the screen as it is when the key is read.
int take_key(Run& run) {
    run.p.screens.push_back(run.screen);
    return run.keys.take();
}

// Ends the run with the error exit's text where the screen's position is.
void end_with_error(Run& run) {
    run.screen.write(error_exit_text);
    run.p.status = 4;
}

// The end of input in a dialogue: the run gives up at once, the error exit's
// text going on the row below the dialogue's row.
void end_of_input(Run& run, int dialogue_row) {
    run.screen.move(dialogue_row, 1);
    end_with_error(run);
}

// Waits for a typed key and takes it, as every dialogue that waits for an
// answer does: a pasted code is no answer, so it is dropped and the wait
// starts again. input_ended when the input has ended, and the run is over.
int read_answer(Run& run, int dialogue_row) {
    for (;;) {
        await_key(run);
        int key = take_key(run);
        if (key == input_ended) {
            end_of_input(run, dialogue_row);
            return input_ended;
        }
        if (!pasted(key)) return key;
    }
}

}  // namespace run_model

using namespace run_model;

namespace {

constexpr std::size_t who_checked = 24;  // leading bytes of who that tell an empty entry

// The calls on the dial file, each counted by kind and matched with the plans.
struct FileCalls {
    const std::vector<FilePlan>& plans;
    int made[file_step_kinds] = {};

    FilePlan next(FileStep step) {
        int nth = ++made[static_cast<int>(step)];
        for (const FilePlan& plan : plans)
            if (plan.step == step && plan.nth == nth) return plan;
        return {step, nth, 0, static_cast<std::size_t>(-1)};
    }
    // A call that is tried again while interrupted: 0 when it finally
    // works, else its error.
    int error_of(FileStep step) {
        for (;;) {
            FilePlan plan = next(step);
            if (plan.error != EINTR) return plan.error;
        }
    }
    bool succeeds(FileStep step) { return error_of(step) == 0; }
};

// Ends the run refusing the file: the message on its row, the path's bytes
// as glyphs between the message's start and end unless it names none, then
// the request to mend it.
void refuse(Run& run, int row, const char* start, const std::string& end, bool names_path = true) {
    run.screen.move(row, 1);
    run.screen.write(start);
    if (names_path) run.screen.write_glyphs(run.keys.scenario.path_text);
    run.screen.write(end);
    run.screen.write("\nPlease correct this problem, and restart the program.");
    end_with_error(run);
}

// The end of a refusal that gives the system's reason.
std::string because(int error) { return std::string("': ") + std::strerror(error) + "."; }

// The screen every run starts from: blue, the title bar, the panel, the
// cursor shown, at (4, 1).
void draw_frame(Run& run) {
    run.screen.background = blue;
    run.screen.clear();
    run.screen.move(1, 1);
    run.screen.set_foreground(red);
    run.screen.background = light_grey;
    std::string bar(29, '\xCD');
    run.screen.write(bar + run.e.title + bar);
    draw_panel(run, light_grey);
    run.screen.cursor_shown = true;
    run.screen.move(4, 1);
}

// True unless the first 24 bytes of the entry's who are all the edition's empty byte.
bool in_use(const EditionFacts& e, const std::vector<unsigned char>& file, int index) {
    const unsigned char* who = file.data() + e.header + static_cast<std::size_t>(index) * e.entry;
    unsigned char fill[who_checked];
    std::memset(fill, e.empty_byte, sizeof fill);
    return std::memcmp(who, fill, sizeof fill) != 0;
}

// Writes the slot back as the plans let it; false when the run has ended,
// refusing the file on the row below the dialogues (row 6 at the least).
bool write_back(Run& run, FileCalls& calls, const unsigned char* slot) {
    const EditionFacts& e = run.e;
    const int row = std::max(6, run.screen.row + 1);
    if (!calls.succeeds(FileStep::identify_path)) {
        refuse(run, row, "PROCOMM dial file '", "' was replaced or changed size while the program ran.");
        return false;
    }
    for (std::size_t done = 0; done < e.entry;) {
        FilePlan plan = calls.next(FileStep::write);
        if (plan.error == EINTR) continue;
        if (plan.error != 0) {
            refuse(run, row, "Cannot write PROCOMM dial file '", because(plan.error));
            return false;
        }
        std::size_t n = std::min(e.entry - done, plan.most);
        std::memcpy(run.p.file.data() + e.header + done, slot + done, n);
        done += n;
    }
    if (int error = calls.error_of(FileStep::sync); error != 0) {
        refuse(run, row, "Cannot write PROCOMM dial file '", because(error));
        return false;
    }
    // An interrupted close has still closed.
    if (int error = calls.next(FileStep::close).error; error != 0 && error != EINTR) {
        refuse(run, row, "Cannot close PROCOMM dial file '", because(error));
        return false;
    }
    return true;
}

// The dialogues of a run whose file was read: the entry, the script, the
// write-back, the time and the countdown.
void run_dialogues(Run& run, FileCalls& calls, const bool (&used)[last_offered + 1]) {
    const EditionFacts& e = run.e;
    const RunScenario& s = run.keys.scenario;
    int chosen = choose_entry(run, s.file, used);
    if (chosen == input_ended) return;
    if (chosen == 0) {
        end_with_error(run);
        return;
    }
    std::vector<unsigned char> slot(s.file.begin() + static_cast<long>(e.header + chosen * e.entry),
                                    s.file.begin() + static_cast<long>(e.header + (chosen + 1) * e.entry));
    if (!choose_script(run, slot.data(), s.names)) return;
    if (!write_back(run, calls, slot.data())) return;
    std::int64_t target = enter_time(run);
    if (target > 0) count_down(run, target);
}

}  // namespace

void predict_run(const RunScenario& s, RunPrediction& p) {
    p.status = 4;
    p.file = s.file;
    p.key_reads = 0;
    p.screens.clear();
    p.waits.clear();
    p.searched = false;
    p.end = ModelScreen();
    Run run{*s.edition, KeyboardModel{s, 0, 0, s.clock_start, 0}, p.end, p, -1, {}};
    const EditionFacts& e = run.e;
    draw_frame(run);
    if (s.path == PathKind::none) {
        refuse(run, 4, "Input PROCOMM dial file cannot be NULL.", "", false);
        return;
    }
    // Anything but a writable regular file counts as missing, as does one
    // that cannot be opened or looked at.
    FileCalls calls{s.plans};
    if (s.path != PathKind::dial_file || !calls.succeeds(FileStep::identify_path) ||
        !calls.succeeds(FileStep::open) || !calls.succeeds(FileStep::identify)) {
        refuse(run, 4, "Input PROCOMM dial file '", "' does not exist.");
        return;
    }
    if (s.file.size() < e.file_size || (e.later_size != 0 && s.file.size() >= e.later_size)) {
        refuse(run, 4, "Input PROCOMM dial file '", std::string("' is not a Release ") + e.release + " dial file.");
        return;
    }
    for (std::size_t done = 0; done < e.file_size;) {
        FilePlan plan = calls.next(FileStep::read);
        if (plan.error == EINTR) continue;
        if (plan.error != 0) {
            refuse(run, 4, "Cannot read PROCOMM dial file '", because(plan.error));
            return;
        }
        done += std::min(e.file_size - done, plan.most);
    }
    bool used[last_offered + 1] = {};
    bool any = false;
    for (int i = first_offered; i <= last_offered; ++i) any = (used[i] = in_use(e, s.file, i)) || any;
    if (!any) {
        refuse(run, 4, "No entry to dial in PROCOMM dial file '", "'.");
        return;
    }
    run_dialogues(run, calls, used);
    p.key_reads = run.keys.reads;
}
