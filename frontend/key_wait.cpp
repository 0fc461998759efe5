// The one wait for a key. Each pass draws the clock panel and looks at the
// keyboard; with no key waiting it sleeps in the keyboard's wait until a key
// comes or the second the panel shows is over, so the panel shows every
// second and a key is taken at once.
#include "key_wait.h"

#include "clock.h"
#include "clock_panel.h"
#include "keyboard.h"
#include "screen.h"

void run_clock_until_key() {
    for (;;) {
        TimeOfDay shown = draw_clock_panel(2, light_grey, blue);
        if (Keyboard::key_waiting()) return;
        Keyboard::wait_for_key_until(Clock::end_of_second(shown));
    }
}

int read_key_with_clock() {
    run_clock_until_key();
    return Keyboard::read_key();
}
