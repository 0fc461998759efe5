// The keyboard: one character code 0-255 per call. A key without a character
// code (cursor, editing and function keys) comes as 0 followed by its PC scan
// code. The end of input (end of file, a hangup, a read error) is no key: it
// is reported as key_input_ended once every key before it has been read. A
// paste is no key either: it comes marked as pasted (key_paste).
#pragma once

#include "charset.h"
#include "key_codes.h"

namespace Keyboard {

// Reads keys from input_fd from now on, typed in the character set.
void start(int input_fd, const Charset& charset);

// Nonzero when a key code is waiting, or the input has ended: a look at what
// has been read, which neither waits nor reads.
int key_waiting();

// The next key code, waiting for one if none is waiting; key_input_ended once
// the input has ended.
int read_key();

// Shows what has been drawn and waits until a key is waiting, the input has
// ended, the monotonic clock reaches deadline_ns, or a stop and resume or a
// resize has happened (after which the screen may want drawing anew).
void wait_for_key_until(long deadline_ns);

// Before the terminal is handed back at the end: shows the last frame, then
// reads and drops a paste under way up to its end and an answer to the width
// probe up to its limit, so that neither reaches the shell as typed text.
void finish();

}  // namespace Keyboard
