// Opening a dial file for use: what the path names is looked at before the
// open, so that no device or FIFO is ever opened, and the open file again
// after it, in case the path changed between. The programs and ringwait-slot
// open their files through here and differ only in how they word a refusal.
#pragma once

#include "dial_file.h"

// Why a dial file cannot be used.
enum class DialFileFault {
    none,
    unreachable,  // a call on the path or the file failed; the error says why
    not_regular,  // a folder, a FIFO, a device
    read_only,    // to be written, but it has no write permission bit
};

// A dial file open for use, or the fault that refused it (and nothing open).
struct CheckedDialFile {
    int fd = -1;
    DialFile::Identity opened{};  // what the open file is
    DialFileFault fault = DialFileFault::none;
    int error = 0;  // the errno of an unreachable file
};

// Opens the dial file at path with the access asked for. A file to be written
// must have a write permission bit, so a read-only file is refused even for a
// user whose rights would let the open through.
CheckedDialFile open_dial_file(const char* path, DialFile::Access access);

// What an errno value of a call on the dial file says, or -1 for a file that
// ended before its image.
const char* dial_file_error_text(int error);
