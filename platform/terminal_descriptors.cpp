// The program's own descriptors, reopened through /proc/self/fd and checked
// to be on the very file they were opened for.
#include "terminal_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

// A descriptor of the program's own on the same file as fd, non-blocking;
// -1 when it cannot be opened.
int open_own_nonblocking(int fd, int access, const struct stat& info) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    int own = open(path, access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat own_info {};
    if (own >= 0 && fstat(own, &own_info) == 0 && own_info.st_dev == info.st_dev && own_info.st_ino == info.st_ino)
        return own;
    if (own >= 0) close(own);
    return -1;
}

}  // namespace

OwnOutput open_own_output(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISREG(info.st_mode)) return {fd, false};
    int own = open_own_nonblocking(fd, O_WRONLY, info);
    if (own >= 0) return {own, false};
    return {fd, true};
}

int open_own_input(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return fd;
    int own = open_own_nonblocking(fd, O_RDONLY, info);
    return own >= 0 ? own : fd;
}

bool answers_come_back(int input_fd, int output_fd) {
    struct stat input {};
    struct stat output {};
    return fstat(input_fd, &input) == 0 && fstat(output_fd, &output) == 0 && S_ISCHR(output.st_mode) &&
           input.st_rdev == output.st_rdev;
}
