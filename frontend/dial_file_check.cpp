// The checks of a dial file before and after its open; see dial_file_check.h.
#include "dial_file_check.h"

#include <cerrno>
#include <cstring>

namespace {

// The fault of a file of this kind for this access, if any.
DialFileFault fault_of(const DialFile::Identity& identity, DialFile::Access access) {
    if (!identity.regular) return DialFileFault::not_regular;
    if (access == DialFile::Access::read_write && !identity.write_permitted) return DialFileFault::read_only;
    return DialFileFault::none;
}

// A refusal for a failed call: its errno.
CheckedDialFile unreachable(int error) { return {-1, {}, DialFileFault::unreachable, error}; }

// Looks at the file just opened; a file that fails is closed again.
CheckedDialFile look_at_open_file(int fd, DialFile::Access access) {
    CheckedDialFile file{fd, {}, DialFileFault::none, 0};
    if (retry_interrupted([&] { return DialFile::identify(fd, file.opened); }) != 0)
        file = unreachable(errno);
    else
        file.fault = fault_of(file.opened, access);
    if (file.fault == DialFileFault::none) return file;
    DialFile::close(fd);
    file.fd = -1;
    return file;
}

}  // namespace

CheckedDialFile open_dial_file(const char* path, DialFile::Access access) {
    DialFile::Identity named{};
    if (retry_interrupted([&] { return DialFile::identify_path(path, named); }) != 0) return unreachable(errno);
    if (DialFileFault fault = fault_of(named, access); fault != DialFileFault::none) return {-1, {}, fault, 0};
    int fd = retry_interrupted([&] { return DialFile::open(path, access); });
    if (fd < 0) return unreachable(errno);
    return look_at_open_file(fd, access);
}

const char* dial_file_error_text(int error) { return error < 0 ? "the file ended early" : std::strerror(error); }
