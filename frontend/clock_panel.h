// The live date and time panel below the title bar, and the one wait for a key
// that keeps it current.
#pragma once

// Draws the date on row and the time on row + 1 in the given colours. Leaves the
// cursor hidden, those colours set and the text position at (row + 2, 1).
void draw_clock_panel(short row, short foreground, short background);

// Redraws the panel (2, 7, 1) until a key is waiting; does not read it.
void wait_for_key();

// Waits as wait_for_key does, then reads the key and returns its code.
int await_key();
