// The dialogue that asks for the time of day of the call, typed as HH:MM:SS on
// the prompt row. An all-zero entry means now; an impossible time is refused
// and asked for again on the same row.
#include "call_time.h"

#include <cstdio>

#include "clock_panel.h"
#include "driver.h"
#include "keyboard.h"
#include "screen.h"

namespace {

constexpr int bsp = 8;
constexpr int cr = 13;
constexpr int esc = 27;
constexpr int start_column = 54;  // right after the prompt
constexpr const char* blank_template = "        ";
constexpr const char* blank_row = "                                                                                ";

// Adds a typed digit to a field. A field stops at 65535 instead of wrapping
// round, so an hour, minute or second typed that large is always rejected.
std::uint16_t add_digit(std::uint16_t field, int digit) {
    unsigned long value = field * 10UL + static_cast<unsigned long>(digit);
    return static_cast<std::uint16_t>(value > 65535 ? 65535 : value);
}

// Echoes a typed character at the input column in bright white.
void echo(int row, int column, int key) {
    char text[2] = {static_cast<char>(key), '\0'};
    Screen::set_foreground(15);
    Screen::move_to(row, column);
    Screen::write(text);
}

}  // namespace

CallTime enter_call_time() {
    Screen::set_foreground(7);
    Screen::write("\r\n\nPress BSP to correct calling time.                       ");
    Screen::write("\n      CR to call without waiting.");
    Screen::write("\n      ESC to exit with error.\n\n");
    const int prompt_row = Screen::position().row;

    for (;;) {
        CallTime time{0, 0, 0};
        std::uint16_t* fields[3] = {&time.hours, &time.minutes, &time.seconds};
        Screen::set_foreground(7);
        Screen::move_to(prompt_row, 1);
        Screen::write("Please enter the time you wish to call (HH:MM:SS) ==>");
        int input_column = start_column;
        int field_index = 0;  // 3 after a ':' typed at the seconds: the entry is invalid

        int key = 0;
        while (key != cr && key != bsp) {
            wait_for_key();
            // Wipe the requested-time line, an earlier message and the cells
            // ahead of the input before the key is taken.
            Screen::move_to(prompt_row + 1, 1);
            Screen::write(blank_row);
            Screen::move_to(prompt_row + 2, 1);
            Screen::write(blank_row);
            Screen::move_to(prompt_row, input_column);
            Screen::write(blank_template);

            key = Keyboard::read_key();
            if (key == esc) error_exit();
            if (key >= '0' && key <= '9') {
                echo(prompt_row, input_column++, key);
                if (field_index < 3) *fields[field_index] = add_digit(*fields[field_index], key - '0');
            } else if (key == ':') {
                echo(prompt_row, input_column++, key);
                if (field_index < 3) ++field_index;
            }
        }
        if (key == bsp) {
            Screen::move_to(prompt_row, start_column);
            Screen::write(blank_template);
            continue;
        }

        Screen::set_foreground(7);
        if (time.hours == 0 && time.minutes == 0 && time.seconds == 0) {
            Screen::write("\nRequested time is NOW!!");
            call_now_exit();
        }
        char line[81];
        std::snprintf(line, sizeof line, "\nRequested time: %u:%02u:%02u", unsigned{time.hours},
                      unsigned{time.minutes}, unsigned{time.seconds});
        Screen::write(line);
        if (field_index < 3 && time.hours < 24 && time.minutes < 60 && time.seconds < 60) return time;
        int kept = Screen::set_foreground(14);
        Screen::write("Time invalid, please reenter.");
        Screen::set_foreground(kept);
    }
}
