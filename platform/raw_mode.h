// Raw mode on the input terminal: no echo, no line editing, and the signal
// keys read as bytes too, so that a Ctrl-C inside a paste is pasted text; the
// keyboard acts on them as the terminal would when they are typed. The modes
// as the shell had them are kept, to be put back.
#pragma once

#include <termios.h>

#include "key_decoder.h"

namespace RawMode {

// Keeps the modes of fd as found when it is a terminal; true when it is.
bool start(int fd);

// True when the input is a terminal (start found one).
bool is_terminal();

// Puts the terminal in raw mode. From the background this stops the program
// (SIGTTOU) until it is brought back, as for any program that takes the
// terminal over.
void enter();

// Puts back the modes as found.
void leave();

// Keeps the modes as they are now, once the terminal is the shell's again
// after a stop: a command run meanwhile may have changed them.
void keep_modes_now();

// The descriptor and modes for a signal handler to put back; nullptr when
// the input is no terminal.
int descriptor();
const termios* modes_found();

// The bytes of the terminal's signal keys as the shell had them, which raw
// mode reads as bytes; none when the input is no terminal or had no signal
// keys on.
SignalBytes signal_bytes();

}  // namespace RawMode
