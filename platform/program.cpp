// The start and the end of the program.
#include "program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "charset.h"
#include "keyboard.h"
#include "terminal.h"

namespace {

// Opens /dev/null on each of the standard descriptors that is closed: input
// for reading, output and errors for writing. A closed input then reads as
// the end of input, and a closed output shows nothing.
bool open_closed_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower descriptors are open by now, so the lowest free one is fd itself.
        int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != fd) return false;
    }
    return true;
}

}  // namespace

bool Program::begin() {
    if (!open_closed_standard_descriptors()) return false;
    const Charset charset = charset_of_locale();
    Terminal::start(STDIN_FILENO, STDOUT_FILENO, charset);
    Keyboard::start(Terminal::input(), charset);
    return true;
}

void Program::end(int status) {
    Keyboard::finish();
    Terminal::finish();
    std::exit(status);
}
