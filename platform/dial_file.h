// Access to the dial file: each function is one call on the operating system,
// reported as that call reports it (-1 with errno, or a count that may be
// short), so the caller decides what a failure means and retries what a
// signal interrupted (retry_interrupted, below). The unit tests link a
// stand-in of these functions.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace DialFile {

// What the system says of a file: which one it is, its kind and its size.
struct Identity {
    std::uint64_t device;
    std::uint64_t inode;
    bool regular;          // a regular file, not a folder, FIFO or device
    bool write_permitted;  // some write permission bit is set
    std::int64_t size;     // in bytes
};

// How a dial file is opened: read only (ringwait-slot), or for reading and
// writing (the programs, which write the dial slot back).
enum class Access { read_only, read_write };

// The file the path names now. 0, or -1 with errno.
int identify_path(const char* path, Identity& identity);

// The open file. 0, or -1 with errno.
int identify(int fd, Identity& identity);

// Opens an existing file with the access asked for, as raw bytes, never
// creating it, never making it the controlling terminal and never waiting for
// the other end of a FIFO. The descriptor, or -1 with errno.
int open(const char* path, Access access);

// Reads up to count bytes from offset. The bytes read (0 at the end of the
// file), or -1 with errno.
ssize_t read_at(int fd, void* buffer, std::size_t count, std::int64_t offset);

// Writes up to count bytes at offset. The bytes written, or -1 with errno.
ssize_t write_at(int fd, const void* buffer, std::size_t count, std::int64_t offset);

// Makes what was written durable. 0, or -1 with errno.
int sync(int fd);

// Closes the file. 0, or -1 with errno; on Linux the descriptor is released
// even when the call reports EINTR.
int close(int fd);

}  // namespace DialFile

// Calls a file operation again for as long as a signal interrupts it, and
// returns its first result that is not such an interruption.
template <typename Operation>
auto retry_interrupted(Operation operation) {
    for (;;) {
        auto result = operation();
        if (result >= 0 || errno != EINTR) return result;
    }
}
