// The live date and time panel below the title bar, the one wait for a key
// that keeps it current, and what the dialogues take a key to mean.
#pragma once

// Draws the date on row and the time on row + 1 in the given colours. Leaves the
// cursor hidden, those colours set and the text position at (row + 2, 1).
void draw_clock_panel(short row, short foreground, short background);

// Redraws the panel (2, light grey, blue) until a key is waiting; does not read it.
void run_clock_until_key();

// Runs the clock until a key is waiting, then reads the key and returns its code.
int read_key_with_clock();

// True for 'y' and 'Y', which take what a list or the Dial line offers.
constexpr bool takes_offer(int key) { return key == 'y' || key == 'Y'; }
