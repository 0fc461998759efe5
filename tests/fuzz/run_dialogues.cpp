// The dialogues of the whole-run model, each step by step as a user sees it:
// the entry choice, the script question and list, the time entry and the
// countdown. Every text is written out here.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "run_model_parts.h"

namespace run_model {

namespace {

// The length of an entry's field: from offset to its zero byte or the entry's end.
int field_length(const unsigned char* entry, std::size_t entry_size, std::size_t offset) {
    std::size_t end = offset;
    while (end < entry_size && entry[end] != 0) ++end;
    return static_cast<int>(end - offset);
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

// The names the search lists: the entries whose extension is the edition's, in any case.
std::vector<std::string> listed_names(const EditionFacts& e, const std::vector<std::string>& names) {
    std::vector<std::string> listed;
    for (const std::string& name : names) {
        std::size_t dot = name.rfind('.');
        if (dot != std::string::npos && same_letters(name.substr(dot + 1), e.extension)) listed.push_back(name);
    }
    return listed;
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

}  // namespace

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
// passed over; the line then shows 0. A key first, or a paste, gives up; the
// end of input does not, and then each sample sleeps instead of waiting on
// the keys.
void count_down(Run& run, std::int64_t target) {
    ModelScreen& s = run.screen;
    const int base_row = s.row;
    std::int64_t previous = -1;
    bool due = false;
    bool input_open = true;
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
        if (due) break;
        if (input_open && run.keys.key_waiting()) {
            if (take_key(run) != input_ended) break;
            input_open = false;
        }
        if (input_open)
            pass_wait(run);
        else
            run.keys.sleep();
    }
    draw_panel(run, bright_white);
    s.move(base_row + 4, 1);
    if (due) {
        run.p.status = 0;
        return;
    }
    end_with_error(run);
}

}  // namespace run_model
