// The program end of the stand-ins: the status is thrown to the test.
#include "fakes.h"
#include "program.h"

void Program::end(int status) { throw ProgramEnded{status}; }
