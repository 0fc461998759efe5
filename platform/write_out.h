// Writing bytes out to a descriptor: the one write loop of the programs, safe
// to call from a signal handler.
#pragma once

#include <cstddef>

// How far a write_out got.
struct WriteOutcome {
    std::size_t written;  // bytes the descriptor took
    int error;            // 0 when it took them all, else the errno that stopped it
};

// Writes the bytes, going on after a short count and after a signal cut a
// write short, until all are written or a write fails: a non-blocking
// descriptor that is full stops it with EAGAIN. Allocates nothing and keeps
// errno as it found it.
WriteOutcome write_out(int fd, const char* bytes, std::size_t length);
