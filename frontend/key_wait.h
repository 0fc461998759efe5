// The one wait for a key, which keeps the clock panel live, and what the
// dialogues take a key to mean.
#pragma once

// Redraws the clock panel (2, light grey, blue) until a key is waiting, or
// the input has ended; reads nothing.
void run_clock_until_key();

// Takes the key that is waiting. When the input has ended instead, the run
// gives up at once through error_exit, whose text goes on the row below
// dialogue_row, so that it covers nothing the dialogue wrote.
int take_key(int dialogue_row);

// Runs the clock until a key is waiting, then takes it, as take_key does. A
// paste is dropped whole, so what this gives is always a typed key: nothing
// pasted is ever an answer.
int read_key_with_clock(int dialogue_row);

// True for 'y' and 'Y', which take what a list or the Dial line offers.
constexpr bool takes_offer(int key) { return key == 'y' || key == 'Y'; }
