// The display: the screen model presented on the terminal. A frame is the
// change since the last one; it goes out on the program's own descriptor
// without ever blocking, so a terminal that stops reading holds up nothing but
// the screen: what it has not taken yet waits here, and the one wait sends it
// as it takes it. The next frame is rendered once the last has gone.
#pragma once

#include "charset.h"
#include "terminal_descriptors.h"
#include "terminal_output.h"

namespace Display {

// Presents on output from now on, in the character set. output_is_tty tells
// whether the kernel may hold bytes for a slow line, which then count as
// not taken yet.
void start(OwnOutput output, bool output_is_tty, const Charset& charset);

// The terminal's character set: the one the screen goes out in, which the
// keyboard reads typed bytes in too. Its wide-glyph flag goes on once the
// width probe has found a terminal that draws ambiguous glyphs two cells wide.
const Charset& charset();

// The descriptor the output is written on; -1 before start.
int output();

// Sends what changed on the screen model since the last frame, as far as the
// terminal takes it now; the rest goes out during the next waits.
void present();

// The descriptor to wait on for room while a frame has not all gone out; -1
// when nothing waits.
int waiting_output();

// Sends more of the frame that waits, as far as the terminal takes it now.
void send_waiting();

// Looks how far the terminal has taken the output, for the width probe: on a
// slow line the kernel may still hold what was written.
void look_at_line();

// True when output is waiting for the terminal and it has taken none of it
// for the patience the end gives it: a terminal that takes nothing is not
// waited on any longer.
bool stalled();

// Starts afresh on a terminal taken over (at the start, after a resume or a
// resize): its size found again, and everything sent anew with the next frame.
void start_afresh();

// Sends the last frame and the restore, which leaves the terminal for the
// shell (see render_restore), and waits until the terminal has taken them or
// has taken nothing for the patience of the end.
void give_back();

}  // namespace Display
