// Stand-ins for the keyboard, clock, directory search and program end, linked
// into the unit tests in place of the real ones. The screen model is the real one.
#pragma once

#include <string>
#include <vector>

// Keyboard: the codes that read_key gives, in order. An entry no_key stands for
// one wait in which no key comes (the clock moves on by one tick). When the
// script has run out, every read gives ESC, as at the end of real input.
constexpr int no_key = -1;
// An entry stop_keys ends the script early: the next look at the keyboard
// throws KeysStopped, so a test can read the screen in the middle of a dialogue.
constexpr int stop_keys = -2;
struct KeysStopped {};
void fake_keyboard_script(std::vector<int> codes);
// The codes of a text, one per character.
std::vector<int> keys(const std::string& text);
// Entries not yet used (keys and no_key waits).
std::size_t fake_keyboard_remaining();
// How many times the program has waited since the script was set.
long fake_keyboard_waits();

// Clock: a local date and time that stands still until a wait moves it on.
// Each wait with no key adds the next of the tick steps in seconds (1 once the
// steps have run out). Steps may be negative (a clock set back).
void fake_clock_set(int year, int month, int day, int hour, int minute, int second);
void fake_clock_tick_steps(std::vector<long> steps);
// Moves the clock on by the next tick step; the keyboard's waits call it.
void fake_clock_tick();
void fake_clock_advance(long seconds);
// How many times Clock::now has been called since the clock was set.
long fake_clock_now_reads();

// Directory search: the names the search yields, in order. The list may be
// changed between calls, as a directory can change during a search.
void fake_directory(std::vector<std::string> names);

// Program end: thrown by Program::end, so a test observes the exit status.
struct ProgramEnded {
    int status;
};

// Screen helpers for assertions.
std::string screen_row(int row);           // the 80 bytes of a row
std::string screen_text(int row, int column, int length);
unsigned char screen_attribute(int row, int column);

// Puts every stand-in and the screen model back to a known state.
void fakes_reset();
