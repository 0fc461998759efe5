// The start and the end of the program.
#include "program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "charset.h"
#include "display.h"
#include "keyboard.h"
#include "raw_mode.h"
#include "terminal.h"
#include "wait.h"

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
    Terminal::start(STDIN_FILENO, STDOUT_FILENO, charset_of_locale());
    Keyboard::start(Terminal::input(), Display::charset(), RawMode::signal_bytes());
    return true;
}

void Program::end(int status) {
    Display::present();
    Wait::drop_what_the_shell_must_not_get();
    Terminal::finish();
    std::exit(status);
}
