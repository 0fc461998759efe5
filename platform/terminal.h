// The terminal held: taken over at the start, given back for a stop and taken
// over again on the resume, and given back at the end. Taking it over is raw
// input, a display that starts afresh, and the signals told what to give back
// if one ends the program meanwhile.
#pragma once

#include "charset.h"

namespace Terminal {

// Takes over the terminal on the given descriptors: raw input on input_fd
// (when it is a terminal), the display on output_fd in the character set,
// the signals, and the width probe readied when the terminal can answer it.
void start(int input_fd, int output_fd, const Charset& charset);

// The descriptor to read the keys from once started: on a terminal, a
// non-blocking one of the program's own, as a read may find nothing after
// poll said there was input; else input_fd itself.
int input();

// Takes the terminal over again after a resume or a resize: its size, raw
// input, and everything sent anew with the next frame.
void take_over();

// Gives the terminal back, stops as a job does, and takes the terminal over
// again once resumed. The resume is acted on here, once: the next wait does
// not take the terminal over for it again.
void stop_and_resume();

// Gives the terminal back to the shell, the last frame sent first, with the
// cursor on a line of its own below the program's text. Safe to call twice.
void finish();

}  // namespace Terminal
