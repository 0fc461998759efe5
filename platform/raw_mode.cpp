// Raw mode, and the input modes as the shell had them.
#include "raw_mode.h"

#include <unistd.h>

namespace {

struct RawModeState {
    int fd = -1;
    bool is_terminal = false;
    termios found{};  // the modes as the shell had them; changed only while not in raw mode
};

RawModeState raw;

}  // namespace

bool RawMode::start(int fd) {
    raw.fd = fd;
    raw.is_terminal = isatty(fd) != 0 && tcgetattr(fd, &raw.found) == 0;
    return raw.is_terminal;
}

bool RawMode::is_terminal() { return raw.is_terminal; }

// Starts from the kept modes, not the current ones, so entering twice gives the same result.
void RawMode::enter() {
    if (!raw.is_terminal) return;
    termios modes = raw.found;
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK | BRKINT);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN | ISIG);
    // With these two, a blocking read returns once at least one byte is there, with no timeout.
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(raw.fd, TCSANOW, &modes);
}

void RawMode::leave() {
    if (raw.is_terminal) tcsetattr(raw.fd, TCSANOW, &raw.found);
}

// Call only after leave and before the next enter: in raw mode it would keep the raw modes as the
// shell's.
void RawMode::keep_modes_now() {
    if (raw.is_terminal) tcgetattr(raw.fd, &raw.found);
}

int RawMode::descriptor() { return raw.fd; }

// Points at the kept modes themselves, so a later keep_modes_now shows through it.
const termios* RawMode::modes_found() { return raw.is_terminal ? &raw.found : nullptr; }

SignalBytes RawMode::signal_bytes() {
    SignalBytes bytes;
    if (!raw.is_terminal || (raw.found.c_lflag & ISIG) == 0) return bytes;
    // A disabled key becomes -1, which no byte from 0 to 255 equals; Ctrl-C gives 3.
    auto byte_of = [](cc_t c) { return c == _POSIX_VDISABLE ? -1 : static_cast<int>(c); };
    bytes.interrupt = byte_of(raw.found.c_cc[VINTR]);
    bytes.quit = byte_of(raw.found.c_cc[VQUIT]);
    bytes.suspend = byte_of(raw.found.c_cc[VSUSP]);
    return bytes;
}
