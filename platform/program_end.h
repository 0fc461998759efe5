// The end of the program: the terminal is given back and the process ends.
#pragma once

namespace Program {

// Ends the program with the exit status. Does not return.
[[noreturn]] void end(int status);

}  // namespace Program
