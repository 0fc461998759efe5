// The keyboard: one character code 0-255 per call. A key without a character
// code (cursor, editing and function keys) comes as 0 followed by its PC scan
// code. The end of input (end of file, a hangup, a read error) is no key: it
// is reported as key_input_ended once every key before it has been read. A
// paste is no key either: it comes marked as pasted (key_paste).
//
// The keyboard reads only when the one wait (platform/wait) has found input
// ready, and settles what it holds when the wait has reached settle_at_ns.
#pragma once

#include "charset.h"
#include "key_codes.h"
#include "key_decoder.h"

namespace Keyboard {

// Reads keys from input_fd from now on, typed in the character set (which
// must outlive the reading), with the terminal's signal keys.
void start(int input_fd, const Charset& charset, SignalBytes signal_bytes = {});

// Takes the terminal's signal keys anew: after a stop, stty may have changed them.
void take_signal_bytes(SignalBytes signal_bytes);

// The descriptor the keys are read from.
int input();

// Nonzero when a key code is waiting, or the input has ended: a look at what
// has been read, which neither waits nor reads.
int key_waiting();

// The next key code once key_waiting() says one is waiting; key_input_ended
// once the input has ended. Reads nothing.
int read_key();

// True once the input has ended (and been read to its end).
bool input_ended();

// Reads what the input holds now and decodes it; at the end of input or a
// read error, the input has ended.
void read_input();

// When what the decoder holds is to be settled if nothing more comes; 0 when
// it holds nothing.
long settle_at_ns();

// Settles what the decoder holds: an ESC with nothing after it is the ESC key.
void settle();

// True while a paste is under way: its end has not come yet.
bool in_paste();

// From now on (dropping) or no longer, what is decoded is dropped: the run is
// ending or stopping, and no key read meanwhile is for it.
void drop_keys(bool dropping);

// True when a signal key was typed and is not acted on yet; what follows it
// waits until it is.
bool signal_key_typed();

// True when the signal key typed ends the program (its signal is not ignored
// and is no stop): what the shell must not get is to be read first.
bool signal_key_ends_program();

// Acts on the signal key typed as the terminal's own signal keys act: its
// signal goes to the foreground process group, this program included. Then
// decodes what followed it.
void act_on_signal_key();

}  // namespace Keyboard
