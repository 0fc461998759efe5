// The one wait for a key, which keeps the clock panel live, and what the
// dialogues take a key to mean.
#pragma once

// Redraws the clock panel (2, light grey, blue) until a key is waiting, or
// the input has ended; reads nothing.
void run_clock_until_key();

// Runs the clock until a key is waiting, then takes it: a typed key, or
// key_input_ended once the input has ended. A paste is dropped whole, so
// nothing pasted is ever an answer.
int read_key_with_clock();

// True for 'y' and 'Y', which take what a list or the Dial line offers.
constexpr bool takes_offer(int key) { return key == 'y' || key == 'Y'; }
