// The two ways a run ends. Neither restores the screen: what the last phase
// left on it stays, and the error exit's text goes where it left the position.
#include "exits.h"

#include "program.h"
#include "screen.h"

void error_exit() {
    Screen::write("\r\nError exit (ERRORLEVEL=4)\r\n\n");
    Program::end(error_status);
}

void call_now_exit() { Program::end(call_now_status); }
