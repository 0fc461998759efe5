// The one wait for a key. Each pass draws the clock panel and looks at the
// keyboard; with no key waiting it presents the screen and sleeps in the one
// wait until a key comes or the second the panel shows is over, so the panel shows every
// second and a key is taken at once. The end of input is no key: the run
// gives up, as nothing can answer the dialogue any more. A paste is no key
// either: the dialogues that wait for an answer never see one.
#include "key_wait.h"

#include "clock.h"
#include "clock_panel.h"
#include "display.h"
#include "exits.h"
#include "keyboard.h"
#include "screen.h"
#include "wait.h"

void run_clock_until_key() {
    for (;;) {
        TimeOfDay shown = draw_clock_panel(2, light_grey, blue);
        if (Keyboard::key_waiting()) return;
        Display::present();
        Wait::for_key_until(Clock::end_of_second(shown));
    }
}

int take_key(int dialogue_row) {
    int key = Keyboard::read_key();
    if (key == key_input_ended) {
        Screen::move_to(dialogue_row, 1);
        error_exit();
    }
    return key;
}

int read_key_with_clock(int dialogue_row) {
    for (;;) {
        run_clock_until_key();
        int key = take_key(dialogue_row);
        if (!is_pasted(key)) return key;
    }
}
