// The descriptors the program keeps of its own on the terminal: opened anew
// on the same files as the shell's, non-blocking, so that no write holds the
// program up and no read waits, while the shell's descriptors keep their modes.
#pragma once

// The descriptor the output is written on.
struct OwnOutput {
    int fd;
    bool blocks;  // no non-blocking descriptor could be had: write only what poll says there is room for
};

// The output's descriptor for fd: fd itself for a regular file, which never
// holds a write up; else one of the program's own, or fd itself, blocking,
// when none can be opened (no /proc, or a socket).
OwnOutput open_own_output(int fd);

// The descriptor keys are read from on the terminal fd: one of the program's
// own, or fd itself when none can be opened. A terminal flushes what was typed
// when Ctrl-Z or Ctrl-C comes, which may be after poll said there were bytes:
// a blocking read would then wait for the next key, with the stop waiting
// behind it. (A pipe or a file flushes nothing and is read as it is: a file's
// position is the shell's too.)
int open_own_input(int fd);

// True when the output is the terminal input_fd reads, so that what the
// terminal answers comes back as input.
bool answers_come_back(int input_fd, int output_fd);
