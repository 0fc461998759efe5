// The one wait of the program. The caller presents the screen first
// (Display::present), then waits here: in one ppoll on the keyboard's input,
// the display's output while a frame has not all gone out, and the job
// signals. What the terminal has not taken is sent as it takes it, typed bytes
// are read as they come, and a stop, a resume or a resize is acted on.
#pragma once

namespace Wait {

// Waits until a key is waiting, the input has ended, the monotonic clock
// reaches deadline_ns, or the terminal has been taken over again after a stop
// and resume or a resize (after which the screen wants drawing anew).
void for_key_until(long deadline_ns);

// Before the terminal is handed back at the end: reads and drops a paste
// under way up to its end and an answer to the width probe up to its limit,
// so that neither reaches the shell as typed text. What was decoded before
// stays; what else is typed meanwhile is dropped with them.
void drop_what_the_shell_must_not_get();

}  // namespace Wait
