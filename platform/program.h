// The start and the end of the program: the standard descriptors, the
// terminal and the keyboard set up before the run, and the terminal given
// back when it ends.
#pragma once

namespace Program {

// Readies the process for the run: each closed standard descriptor is opened
// on /dev/null first, so that no file the program opens later can take its
// place, then the terminal is taken over on 0 and 1 and the keyboard started
// on 0, both in the locale's character set. False when a closed descriptor
// could not be given /dev/null; then the run must not go on.
bool begin();

// Ends the program with the exit status. Does not return.
[[noreturn]] void end(int status);

}  // namespace Program
