// The program's run, from the command line to the exit status, and its two exits.
#pragma once

#include "dial_directory.h"

constexpr int call_now_status = 0;
constexpr int error_status = 4;

// Runs the whole program for one edition. Never returns: the run ends through
// one of the two exits below.
[[noreturn]] void run_driver(int argc, char** argv, const DirectoryLayout& layout);

// Writes the error-exit text at the text position and ends with status 4.
[[noreturn]] void error_exit();

// Ends with status 0: the call is to be made now.
[[noreturn]] void call_now_exit();
