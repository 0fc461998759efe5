// The program's run, from the command line to the exit status.
#pragma once

#include "dial_directory.h"

// Runs the whole program for one edition. Never returns: the run ends through
// one of the two exits (exits.h).
[[noreturn]] void run_driver(int argc, char** argv, const DirectoryLayout& layout);
