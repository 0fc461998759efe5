// The parts of the whole-run model that its two files share: the run's
// state, the keyboard and the clock as the run sees them, the steps every
// dialogue takes, and the dialogues, which run_dialogues.cpp writes out.
// run_model.cpp has the rest: the frame, the dial file's calls and refusals,
// the write-back and the run from start to end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model.h"

namespace run_model {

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
constexpr int first_offered = 1;
constexpr int last_offered = 98;
constexpr std::int64_t day = 86400;

// The keyboard and the clock as the run sees them: each wait moves the clock
// on, and once the keys have run out the input has ended, after which a
// sleep moves it on.
struct KeyboardModel {
    const RunScenario& scenario;
    std::size_t next = 0;
    std::size_t next_step = 0;
    std::int64_t clock;
    long reads = 0;

    bool key_waiting() const { return next >= scenario.keys.size() || !is_wait(scenario.keys[next]); }
    void tick(long seconds) { clock += next_step < scenario.steps.size() ? scenario.steps[next_step++] : seconds; }
    void wait() { tick(seconds_of_wait(scenario.keys[next++])); }
    void sleep() { tick(scenario.sleep_seconds); }
    int take() {
        ++reads;
        return next < scenario.keys.size() ? scenario.keys[next++] : input_ended;
    }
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

// Rows 2 and 3: the date and the time, each padded with blanks to the widest
// it can be, in the given foreground on blue; the cursor hidden.
void draw_panel(Run& run, int foreground);

// A wait in which no key comes: the screen stays as it is while it lasts,
// and the clock moves on.
void pass_wait(Run& run);

// The wait of every dialogue: the panel is drawn on each pass, and a wait
// follows each drawing until a key is waiting.
void await_key(Run& run);

// Takes the waiting key (input_ended once the keys have run out), keeping
// the screen as it is when the key is read.
int take_key(Run& run);

// Ends the run with the error exit's text where the screen's position is.
void end_with_error(Run& run);

// The end of input in a dialogue: the run gives up at once, the error exit's
// text going on the row below the dialogue's row.
void end_of_input(Run& run, int dialogue_row);

// Waits for a typed key and takes it, as every dialogue that waits for an
// answer does: a pasted code is no answer, so it is dropped and the wait
// starts again. input_ended when the input has ended, and the run is over.
int read_answer(Run& run, int dialogue_row);

// The entry choice on row 4, over the entries in use among those offered;
// the index taken, 0 for ESC, or input_ended.
int choose_entry(Run& run, const std::vector<unsigned char>& file, const bool (&used)[last_offered + 1]);

// The script question and the list on row 5, on the dial slot's script
// field; false when the input ended, which ends the run.
bool choose_script(Run& run, unsigned char* slot, const std::vector<std::string>& names);

// The time entry: help, prompt and the typed time. Returns the second of the
// day asked for, or -1 when the run has ended (ESC, the end of input, or a
// time that means now).
std::int64_t enter_time(Run& run);

// The countdown to the second of the day asked for, until the call is due or
// a key gives up; the end of input gives nothing up.
void count_down(Run& run, std::int64_t target);

}  // namespace run_model
