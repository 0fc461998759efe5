// The one write loop; see write_out.h.
#include "write_out.h"

#include <unistd.h>

#include <cerrno>

WriteOutcome write_out(int fd, const char* bytes, std::size_t length) {
    const int saved_errno = errno;
    WriteOutcome outcome{0, 0};
    while (outcome.written < length) {
        ssize_t n = ::write(fd, bytes + outcome.written, length - outcome.written);
        if (n > 0) {
            outcome.written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A write that takes nothing without an error would never end the loop.
            outcome.error = n < 0 ? errno : EIO;
            break;
        }
    }
    errno = saved_errno;
    return outcome;
}
