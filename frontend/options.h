// The two options of the programs, --help and --version, answered before the
// terminal is taken over. Only these exact words as the first argument are
// options; any other first argument, dashes and all, is the dial file's path.
#pragma once

#include "dial_directory.h"

// Prints the edition's usage for --help, or its version for --version, on
// standard output and ends the program: status 0, or 4 when the text could
// not be written. Returns for every other command line.
void answer_options(int argc, char** argv, const char* program, const DirectoryLayout& layout);
