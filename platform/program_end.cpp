// The end of the program: the terminal goes back to the shell, then the process ends.
#include "program_end.h"

#include <cstdlib>

#include "terminal.h"

void Program::end(int status) {
    Terminal::finish();
    std::exit(status);
}
