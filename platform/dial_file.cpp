// Access to the dial file through the POSIX file calls, one call each.
#include "dial_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The fields of a stat result the program looks at.
DialFile::Identity identity_of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            S_ISREG(info.st_mode), (info.st_mode & 0222) != 0, static_cast<std::int64_t>(info.st_size)};
}

}  // namespace

int DialFile::identify_path(const char* path, Identity& identity) {
    struct stat info {};
    if (::stat(path, &info) != 0) return -1;
    identity = identity_of(info);
    return 0;
}

int DialFile::identify(int fd, Identity& identity) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return -1;
    identity = identity_of(info);
    return 0;
}

int DialFile::open(const char* path, Access access) {
    int flags = access == Access::read_write ? O_RDWR : O_RDONLY;
    int fd = ::open(path, flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // Non-blocking only for the open itself; reads and writes of a regular file never wait anyway.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

ssize_t DialFile::read_at(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    return ::pread(fd, buffer, count, static_cast<off_t>(offset));
}

ssize_t DialFile::write_at(int fd, const void* buffer, std::size_t count, std::int64_t offset) {
    return ::pwrite(fd, buffer, count, static_cast<off_t>(offset));
}

int DialFile::sync(int fd) { return ::fsync(fd); }

int DialFile::close(int fd) { return ::close(fd); }
