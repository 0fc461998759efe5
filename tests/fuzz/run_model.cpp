// The model of a whole run: the dial file's calls as the failure plans let
// them go, the keyboard and the clock, and each dialogue step by step as a
// user sees it, drawn on the model's own screen. Every text is written out
// here; the screen is kept as each key is read and when the run ends.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace {

constexpr int esc = 27;
// What the keyboard gives once the keys have run out: the input has ended.
constexpr int input_ended = -1;
constexpr int cr = 13;
constexpr int bsp = 8;
constexpr int blue = 1;
constexpr int red = 4;
constexpr int light_grey = 7;
constexpr int yellow = 14;
constexpr int bright_white = 15;
constexpr std::size_t who_checked = 24;  // leading bytes of who that tell an empty entry
constexpr int first_offered = 1;
constexpr int last_offered = 98;
constexpr std::int64_t day = 86400;
constexpr const char* error_exit_text = "\r\nError exit (ERRORLEVEL=4)\r\n\n";

// The keyboard and the clock as the run sees them: a key read skips the waits
// before it, each wait moves the clock on, and once the keys have run out the
// input has ended.
struct KeyboardModel {
    const RunScenario& scenario;
    std::size_t next = 0;
    std::size_t next_step = 0;
    std::int64_t clock;
    long reads = 0;

    bool key_waiting() const { return next >= scenario.keys.size() || !is_wait(scenario.keys[next]); }
    void wait() {
        long seconds = seconds_of_wait(scenario.keys[next++]);
        clock += next_step < scenario.steps.size() ? scenario.steps[next_step++] : seconds;
    }
    void skip_waits() {
        while (!key_waiting()) wait();
    }
    int take() {
        ++reads;
        return next < scenario.keys.size() ? scenario.keys[next++] : input_ended;
    }
};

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

// What a run works on: its edition, keyboard, screen and what it must give,
// and the panel's lines for the clock they were made for (made again only
// when the clock has moved).
struct Run {
    const EditionFacts& e;
    KeyboardModel keys;
    ModelScreen& screen;
    RunPrediction& p;
    std::int64_t panel_clock = -1;
    char panel_lines[48] = {};
};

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

// The wait of every dialogue: the panel is drawn on each pass until a key is
// waiting, and the last drawing is the one that stays.
void await_key(Run& run) {
    run.keys.skip_waits();
    draw_panel(run, light_grey);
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

// Ends the run refusing the file: the message on its row, the path's bytes
// as glyphs between the message's start and end, then the request to mend it.
void refuse(Run& run, int row, const char* start, const std::string& end) {
    run.screen.move(row, 1);
    run.screen.write(start);
    run.screen.write_glyphs(run.keys.scenario.path_text);
    run.screen.write(end);
    run.screen.write("\nPlease correct this problem, and restart the program.");
    end_with_error(run);
}

// The end of a refusal that gives the system's reason.
std::string because(int error) { return std::string("': ") + std::strerror(error) + "."; }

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

// The length of an entry's field: from offset to its zero byte or the entry's end.
int field_length(const unsigned char* entry, std::size_t entry_size, std::size_t offset) {
    std::size_t end = offset;
    while (end < entry_size && entry[end] != 0) ++end;
    return static_cast<int>(end - offset);
}

// True unless the first 24 bytes of the entry's who are all the edition's empty byte.
bool in_use(const EditionFacts& e, const std::vector<unsigned char>& file, int index) {
    const unsigned char* who = file.data() + e.header + static_cast<std::size_t>(index) * e.entry;
    unsigned char fill[who_checked];
    std::memset(fill, e.empty_byte, sizeof fill);
    return std::memcmp(who, fill, sizeof fill) != 0;
}

// Row 4 while an entry is offered: "Dial? [yn] WHO='who' @(number) ASP(script)"
// (CMD in the older edition), cut or padded to 80 columns.
std::string_view dial_line(const EditionFacts& e, const unsigned char* entry, char (&line)[80]) {
    std::size_t length = 0;
    auto add = [&line, &length](const char* text, std::size_t count) {
        for (std::size_t i = 0; i < count && length < sizeof line; ++i) line[length++] = text[i];
    };
    auto add_field = [&](std::size_t offset) {
        auto count = static_cast<std::size_t>(field_length(entry, e.entry, offset));
        add(reinterpret_cast<const char*>(entry + offset), count);
    };
    add("Dial? [yn] WHO='", 16);
    add_field(0);
    add("' @(", 4);
    add_field(e.number_at);
    add(") ", 2);
    add(e.extension, 3);
    add("(", 1);
    add_field(e.script_at);
    add(")", 1);
    while (length < sizeof line) line[length++] = ' ';
    return {line, sizeof line};
}

// The entry choice on row 4, over the entries in use among those offered;
// the index taken, 0 for ESC, or input_ended.
int choose_entry(Run& run, const std::vector<unsigned char>& file, const bool (&used)[last_offered + 1]) {
    for (int index = first_offered;; index = index == last_offered ? first_offered : index + 1) {
        if (!used[index]) continue;
        char line[80];
        run.screen.move(4, 1);
        const unsigned char* entry = file.data() + run.e.header + static_cast<std::size_t>(index) * run.e.entry;
        run.screen.write_glyphs(dial_line(run.e, entry, line));
        int key = read_answer(run, 4);
        if (key == esc) return 0;
        if (key == input_ended) return input_ended;
        if (key == 'y' || key == 'Y') {
            run.screen.move(4, 8);
            run.screen.write("y] ");
            return index;
        }
    }
}

// The names the search lists: the entries whose extension is the edition's, in any case.
std::vector<std::string> listed_names(const EditionFacts& e, const std::vector<std::string>& names) {
    std::vector<std::string> listed;
    for (const std::string& name : names) {
        std::size_t dot = name.rfind('.');
        if (dot != std::string::npos && same_letters(name.substr(dot + 1), e.extension)) listed.push_back(name);
    }
    return listed;
}

// The script question and the list on row 5, on the dial slot's script
// field; false when the input ended, which ends the run.
bool choose_script(Run& run, unsigned char* slot, const std::vector<std::string>& names) {
    unsigned char* field = slot + run.e.script_at;
    run.screen.write(run.e.question);
    const int row = run.screen.row;
    int answer = 0;
    while (answer != 'y' && answer != 'n') {
        answer = read_answer(run, row);
        if (answer == input_ended) return false;
        if (answer == esc) return true;
    }
    run.screen.move(row, run.e.answer_column);
    run.screen.write(std::string(1, static_cast<char>(answer)) + "] ");
    if (answer == 'n') return true;
    run.screen.write("\rSelect this command [yn] ==> ");
    run.p.searched = true;
    std::vector<std::string> listed = listed_names(run.e, names);
    if (listed.empty()) {
        run.screen.move(row, 30);
        run.screen.write(run.e.no_files);
        field[0] = 0;
        return true;
    }
    for (std::size_t shown = 0;; shown = (shown + 1) % listed.size()) {
        std::string base = listed[shown].substr(0, listed[shown].find('.')).substr(0, 8);
        std::memcpy(field, base.data(), base.size());
        field[base.size()] = 0;
        run.screen.move(row, 30);
        run.screen.write(base + "       ");
        int key = read_answer(run, row);
        if (key == input_ended) return false;
        if (key == esc) {
            field[0] = 0;
            return true;
        }
        if (key == 'y' || key == 'Y') {
            run.screen.move(row, 22);
            run.screen.write("y] ");
            return true;
        }
    }
}

// Writes the slot back as the plans let it; false when the run has ended,
// refusing the file on the row below the dialogues (row 6 at the least).
bool write_back(Run& run, FileCalls& calls, const unsigned char* slot) {
    const EditionFacts& e = run.e;
    const int row = std::max(6, run.screen.row + 1);
    if (!calls.succeeds(FileStep::identify_path)) {
        refuse(run, row, "PROCOMM dial file '", "' was replaced or cut short while the program ran.");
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

// A row's width of blanks.
constexpr std::string_view blanks_80 =
    "                                                                                ";
static_assert(blanks_80.size() == 80);

// Writes a whole row of blanks.
void blank_row(Run& run, int row) {
    run.screen.move(row, 1);
    run.screen.write(blanks_80);
}

// The time entry: help, prompt and the typed time. Returns the second of the
// day asked for, or -1 when the run has ended (ESC, the end of input, or a
// time that means now). A field stops at 65535, so a huge number is refused
// rather than wrapped round to a valid one, and a ':' after the seconds
// spoils the entry. A paste's digits and colons are typed, and nothing else
// of it does anything: the mark that starts it is a key that does nothing.
std::int64_t enter_time(Run& run) {
    ModelScreen& s = run.screen;
    s.set_foreground(light_grey);
    s.write("\r\n\nPress BSP to correct calling time." + std::string(23, ' '));
    s.write("\n      CR to call without waiting.");
    s.write("\n      ESC to exit with error.\n\n");
    const int prompt_row = s.row;
    for (;;) {
        long fields[3] = {0, 0, 0};
        int field = 0;
        int column = 54;
        s.set_foreground(light_grey);
        s.move(prompt_row, 1);
        s.write("Please enter the time you wish to call (HH:MM:SS) ==>");
        int key = 0;
        while (key != cr && key != bsp) {
            await_key(run);
            blank_row(run, prompt_row + 1);
            blank_row(run, prompt_row + 2);
            s.move(prompt_row, column);
            s.write("        ");
            key = take_key(run);
            if (key == input_ended) {
                end_of_input(run, prompt_row);
                return -1;
            }
            if (key == esc) {
                end_with_error(run);
                return -1;
            }
            if (pasted(key)) key -= paste_mark;
            if ((key >= '0' && key <= '9') || key == ':') {
                s.set_foreground(bright_white);
                s.move(prompt_row, column++);
                s.write(std::string(1, static_cast<char>(key)));
            }
            if (key >= '0' && key <= '9' && field < 3) {
                fields[field] = fields[field] * 10 + (key - '0');
                if (fields[field] > 65535) fields[field] = 65535;
            } else if (key == ':' && field < 3) {
                ++field;
            }
        }
        if (key == bsp) {
            s.move(prompt_row, 54);
            s.write("        ");
            continue;
        }
        s.set_foreground(light_grey);
        if (fields[0] == 0 && fields[1] == 0 && fields[2] == 0) {
            s.write("\nRequested time is NOW!!");
            run.p.status = 0;
            return -1;
        }
        char line[64];
        std::snprintf(line, sizeof line, "\nRequested time: %ld:%02ld:%02ld", fields[0], fields[1], fields[2]);
        s.write(line);
        if (field < 3 && fields[0] < 24 && fields[1] < 60 && fields[2] < 60)
            return (fields[0] * 60 + fields[1]) * 60 + fields[2];
        s.set_foreground(yellow);
        s.write("Time invalid, please reenter.");
        s.set_foreground(light_grey);
    }
}

// The countdown two rows below the requested time, in yellow beside the
// panel. The call is due in the requested second, or when the clock went
// forward by less than half a day and the requested second lies in what it
// passed over; the line then shows 0. A key first, a paste or the end of
// input gives up.
void count_down(Run& run, std::int64_t target) {
    ModelScreen& s = run.screen;
    const int base_row = s.row;
    std::int64_t previous = -1;
    bool due = false;
    for (;;) {
        draw_panel(run, light_grey);
        std::int64_t now = ((run.keys.clock % day) + day) % day;
        due = now == target;
        if (!due && previous >= 0) {
            std::int64_t forward = ((now - previous) % day + day) % day;
            std::int64_t ahead = ((target - previous) % day + day) % day;
            due = forward < day / 2 && ahead >= 1 && ahead <= forward;
        }
        previous = now;
        char line[40];
        std::snprintf(line, sizeof line, "Time left in seconds: %08ld",
                      due ? 0L : static_cast<long>(((target - now) % day + day) % day));
        s.cursor_shown = false;
        s.background = blue;
        s.set_foreground(yellow);
        s.move(base_row + 2, 1);
        s.write(line);
        if (due || run.keys.key_waiting()) break;
        run.keys.wait();
    }
    draw_panel(run, bright_white);
    s.move(base_row + 4, 1);
    if (due) {
        run.p.status = 0;
        return;
    }
    take_key(run);
    end_with_error(run);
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
    p.searched = false;
    p.end = ModelScreen();
    Run run{*s.edition, KeyboardModel{s, 0, 0, s.clock_start, 0}, p.end, p, -1, {}};
    const EditionFacts& e = run.e;
    draw_frame(run);
    if (s.path == PathKind::none) {
        run.screen.move(4, 1);
        run.screen.write("Input PROCOMM dial file cannot be NULL.");
        run.screen.write("\nPlease correct this problem, and restart the program.");
        end_with_error(run);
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
