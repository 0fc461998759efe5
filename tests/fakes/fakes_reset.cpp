// The reset of every stand-in and of the screen model, which every test and
// every fuzz run starts from.
#include "fakes.h"
#include "screen.h"

void fakes_reset() {
    Screen::reset();
    fake_keyboard_script({});
    fake_keyboard_on_read(nullptr);
    fake_keyboard_on_wait(nullptr);
    fake_clock_set(1991, 12, 25, 9, 5, 3);
    fake_terminal_sleep_seconds(1);
    fake_directory({});
    fake_file_reset();
}
