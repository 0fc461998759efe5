// The live date and time panel below the title bar.
#pragma once

#include "clock.h"

// Draws the date on row and the time on row + 1 in the given colours, from a
// fresh reading of the clock, and returns the time it shows, so that a wait
// can end when that second does. Leaves the cursor hidden, those colours set
// and the text position at (row + 2, 1).
TimeOfDay draw_clock_panel(short row, short foreground, short background);
