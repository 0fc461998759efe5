// What the program waits for: a key, the next second with the keyboard left
// out, and before the terminal is handed back what must not reach the shell.
// The caller presents the screen first (Display::present); each wait sleeps
// in the one ppoll (platform/poll_wait) and acts on a stop there.
#pragma once

namespace Wait {

// Waits until a key is waiting, the input has ended, the monotonic clock
// reaches deadline_ns, or the terminal has been taken over again after a stop
// and resume or a resize (after which the screen wants drawing anew).
void for_key_until(long deadline_ns);

// Waits as for_key_until does, but leaves the keyboard out: once the input
// has ended, there is nothing to wait for there.
void sleep_until(long deadline_ns);

// Before the terminal is handed back at the end: reads and drops a paste
// under way up to its end and an answer to the width probe up to its limit,
// so that neither reaches the shell as typed text. What was decoded before
// stays; what else is typed meanwhile is dropped with them.
void drop_what_the_shell_must_not_get();

}  // namespace Wait
