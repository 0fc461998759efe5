// The dialogue that asks for the time of day of the call, typed as HH:MM:SS on
// the prompt row. An all-zero entry means now; an impossible time is refused
// and asked for again on the same row. A pasted time is typed, but never
// entered: its digits and colons count as typed keys, and nothing else of it
// (its line end least of all) does anything.
#include "call_time.h"

#include <cstdio>
#include <cstring>

#include "key_wait.h"
#include "keyboard.h"
#include "screen.h"

namespace {

constexpr const char* prompt = "Please enter the time you wish to call (HH:MM:SS) ==>";
constexpr int start_column = 54;  // right after the prompt's 53 characters
// Eight blanks, the width of HH:MM:SS, wipe the entry area.
constexpr const char* blank_template = "        ";
// The first help line is filled with blanks to this many characters, its
// carriage return and two line feeds counted.
constexpr int first_help_width = 60;

// Writes 80 blanks over a row from its first column, in the current colours.
void write_blank_line(int row) {
    char blanks[screen_columns + 1];
    std::memset(blanks, ' ', screen_columns);
    blanks[screen_columns] = '\0';
    Screen::move_to(row, 1);
    Screen::write(blanks);
}

// Adds a typed digit to a field. A field stops at 65535 instead of wrapping
// round, so an hour, minute or second typed that large is always rejected.
std::uint16_t add_digit(std::uint16_t field, int digit) {
    unsigned long value = field * 10UL + static_cast<unsigned long>(digit);
    return static_cast<std::uint16_t>(value > 65535 ? 65535 : value);
}

// Echoes a typed character at the input column in bright white.
void echo(int row, int column, int key) {
    char text[2] = {static_cast<char>(key), '\0'};
    Screen::set_foreground(bright_white);
    Screen::move_to(row, column);
    Screen::write(text);
}

}  // namespace

TimeEntry enter_call_time() {
    char line[81];
    Screen::set_foreground(light_grey);
    std::snprintf(line, sizeof line, "%-*s", first_help_width, "\r\n\nPress BSP to correct calling time.");
    Screen::write(line);
    Screen::write("\n      CR to call without waiting.");
    Screen::write("\n      ESC to exit with error.\n\n");
    const int prompt_row = Screen::position().row;

    for (;;) {
        CallTime time{0, 0, 0};
        std::uint16_t* fields[3] = {&time.hours, &time.minutes, &time.seconds};
        Screen::set_foreground(light_grey);
        Screen::move_to(prompt_row, 1);
        Screen::write(prompt);
        int input_column = start_column;
        int field_index = 0;  // 3 after a ':' typed at the seconds: the entry is invalid

        int key = 0;
        while (key != key_cr && key != key_bsp) {
            run_clock_until_key();
            // Wipe the requested-time line, an earlier message and the cells
            // ahead of the input before the key is taken.
            write_blank_line(prompt_row + 1);
            write_blank_line(prompt_row + 2);
            Screen::move_to(prompt_row, input_column);
            Screen::write(blank_template);

            key = Keyboard::read_key();
            if (key == key_input_ended) {
                Screen::move_to(prompt_row, 1);
                return {TimeEntryEnd::input_ended, {0, 0, 0}};
            }
            if (key == key_esc) return {TimeEntryEnd::given_up, {0, 0, 0}};
            // A pasted digit or colon is typed; the start of a paste, with
            // nothing of its own, is a key that does nothing.
            if (is_pasted(key)) key -= key_paste;
            if (key >= '0' && key <= '9') {
                echo(prompt_row, input_column++, key);
                if (field_index < 3) *fields[field_index] = add_digit(*fields[field_index], key - '0');
            } else if (key == ':') {
                echo(prompt_row, input_column++, key);
                if (field_index < 3) ++field_index;
            }
        }
        if (key == key_bsp) {
            Screen::move_to(prompt_row, start_column);
            Screen::write(blank_template);
            continue;
        }

        Screen::set_foreground(light_grey);
        if (time.hours == 0 && time.minutes == 0 && time.seconds == 0) {
            Screen::write("\nRequested time is NOW!!");
            return {TimeEntryEnd::call_now, time};
        }
        std::snprintf(line, sizeof line, "\nRequested time: %u:%02u:%02u", unsigned{time.hours},
                      unsigned{time.minutes}, unsigned{time.seconds});
        Screen::write(line);
        if (field_index < 3 && time.hours < 24 && time.minutes < 60 && time.seconds < 60)
            return {TimeEntryEnd::time_given, time};
        int kept = Screen::set_foreground(yellow);
        Screen::write("Time invalid, please reenter.");
        Screen::set_foreground(kept);
    }
}
