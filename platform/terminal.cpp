// The terminal held. The output goes through a descriptor of the program's
// own (platform/terminal_descriptors), so the shell's keeps its modes. The
// signals (platform/signals) are told what to give back while the terminal is
// held; a stop the one wait (platform/wait) leaves to stop_and_resume, once
// it has read what must not reach the shell.
#include "terminal.h"

#include <unistd.h>

#include "display.h"
#include "raw_mode.h"
#include "signals.h"
#include "terminal_descriptors.h"
#include "width_probe.h"

namespace {

struct TerminalState {
    bool started = false;  // between start and finish
    int input_fd = -1;     // where the keys are read
};

TerminalState terminal;

// Gives the terminal back as the shell left it, with the screen contents kept
// and the cursor on a line of its own below them. The last frame and the
// restore go out in one drain, so a terminal that takes nothing holds the
// program up for the drain's patience once.
void give_back() {
    Display::give_back();
    Signals::release_terminal();
    RawMode::leave();
}

}  // namespace

void Terminal::start(int input_fd, int output_fd, const Charset& charset) {
    if (terminal.started) return;
    const bool input_is_tty = RawMode::start(input_fd);
    terminal.input_fd = input_is_tty ? open_own_input(input_fd) : input_fd;
    const OwnOutput output = open_own_output(output_fd);
    Display::start(output, isatty(output_fd) != 0, charset);
    WidthProbe::start(charset.utf8 && input_is_tty && answers_come_back(terminal.input_fd, output.fd));
    Signals::start();
    terminal.started = true;
    take_over();
}

int Terminal::input() { return terminal.input_fd; }

void Terminal::take_over() {
    if (!terminal.started) return;
    Display::start_afresh();
    RawMode::enter();
    Signals::hold_terminal(RawMode::descriptor(), Display::output(), RawMode::modes_found());
}

void Terminal::stop_and_resume() {
    if (!terminal.started) return;
    give_back();
    Signals::stop_as_job();
    RawMode::keep_modes_now();
    take_over();
}

void Terminal::finish() {
    if (!terminal.started) return;
    give_back();
    terminal.started = false;
}
