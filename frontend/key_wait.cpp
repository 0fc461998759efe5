// The one wait for a key. Each pass draws the clock panel and looks at the
// keyboard; with no key waiting it sleeps in the keyboard's wait until a key
// comes or the second the panel shows is over, so the panel shows every
// second and a key is taken at once. The end of input is no key: it is
// passed on, and the dialogue that waited ends on it, as nothing can answer
// it any more. A paste is no key either: the dialogues that wait for an
// answer never see one.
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
    for (;;) {
        run_clock_until_key();
        int key = Keyboard::read_key();
        if (!is_pasted(key)) return key;
    }
}
