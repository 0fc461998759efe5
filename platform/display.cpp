// The display. What the terminal shows is kept as the renderer left it, with
// the bytes rendered for it that it has not taken yet. The width probe goes
// out after the first frame; the display tells it how far the terminal has
// taken the output, and draws the screen with the look-alikes once the probe
// has found a terminal that needs them. The restore an ending signal writes is
// prepared anew whenever what the terminal shows changes.
#include "display.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <string>

#include "clock.h"
#include "screen.h"
#include "signals.h"
#include "width_probe.h"
#include "write_out.h"

namespace {

// How long a terminal that takes no bytes at all is waited for before what it
// has not taken is dropped at the end, counted from when it last took any or
// was last given any after taking all; a slow one that keeps taking them gets
// all of it.
constexpr long drain_patience_ns = 2 * second_ns;

// Where no non-blocking descriptor could be had, the most bytes written at
// once when poll says there is room, so that a write cannot block for long.
constexpr std::size_t blocking_piece = 512;

struct DisplayState {
    bool started = false;
    OwnOutput output{-1, false};
    bool output_is_tty = false;
    bool gone = false;         // the output failed for good: nothing more is rendered
    ShownTerminal shown;       // what the terminal shows, once pending has gone out
    std::string pending;       // rendered bytes the terminal has not taken yet
    std::size_t sent = 0;      // of pending
    long long written = 0;     // bytes written in all, pending's sent ones included
    long long taken = 0;       // of those, the ones the kernel no longer held when last looked
    long progress_ns = 0;      // when the terminal was last seen taking bytes, or was given some after taking all
};

DisplayState display;

// The bytes written that the kernel still holds for the terminal: on a serial
// line, those the line has not carried yet.
long long held_by_kernel() {
    int held = 0;
    if (!display.output_is_tty || ioctl(display.output.fd, TIOCOUTQ, &held) != 0 || held < 0) return 0;
    return held;
}

// Looks how many bytes the terminal has taken, for the probe and for the
// patience of the drain.
void note_taken() {
    const long long taken = display.written - held_by_kernel();
    if (taken > display.taken) display.progress_ns = monotonic_ns();
    display.taken = taken;
    WidthProbe::note_output_taken(taken);
}

// True when bytes are waiting for the terminal and it has taken none for the
// drain's patience.
bool output_stalled() {
    note_taken();
    const bool waiting = !display.pending.empty() || display.taken < display.written;
    return waiting && monotonic_ns() - display.progress_ns > drain_patience_ns;
}

// Sends as much of the pending bytes as the output takes now. True when all
// have gone (or the output failed for good and they were dropped). How far
// the line has carried them is looked at only while the probe waits on it.
bool send_pending() {
    while (display.sent < display.pending.size()) {
        std::size_t count = display.pending.size() - display.sent;
        if (display.output.blocks) {
            pollfd out{display.output.fd, POLLOUT, 0};
            if (poll(&out, 1, 0) <= 0) return false;
            if (count > blocking_piece) count = blocking_piece;
        }
        WriteOutcome outcome = write_out(display.output.fd, display.pending.data() + display.sent, count);
        display.sent += outcome.written;
        display.written += static_cast<long long>(outcome.written);
        if (WidthProbe::waits_to_go_out()) note_taken();
        if (outcome.error == EAGAIN) return false;
        if (outcome.error != 0) {
            display.gone = true;
            WidthProbe::note_output_dropped();
            break;
        }
    }
    display.pending.clear();
    display.sent = 0;
    return true;
}

// Sends the pending bytes until the terminal has taken them all, or has taken
// nothing for the drain's patience, counted over the waits before too.
void drain_output() {
    for (;;) {
        if (send_pending()) return;
        if (output_stalled()) {
            display.pending.clear();
            display.sent = 0;
            WidthProbe::note_output_dropped();
            return;
        }
        pollfd out{display.output.fd, POLLOUT, 0};
        poll(&out, 1, 100);
    }
}

// Lets the width probe's finding show: once it has found a terminal that
// draws ambiguous glyphs two cells wide, the screen is repainted with the
// look-alikes.
void follow_width_probe() {
    if (!WidthProbe::found_wide() || display.shown.charset.wide_ambiguous) return;
    display.shown.charset.wide_ambiguous = true;
    display.shown.repaint = true;
}

// The output terminal's size, or 80x25 when it has none.
TerminalSize query_size() {
    winsize ws{};
    if (ioctl(display.output.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        return {ws.ws_row, ws.ws_col};
    return {screen_rows, screen_columns};
}

}  // namespace

void Display::start(OwnOutput output, bool output_is_tty, const Charset& charset) {
    display.output = output;
    display.output_is_tty = output_is_tty;
    display.shown.charset = charset;
    display.started = true;
}

const Charset& Display::charset() { return display.shown.charset; }

int Display::output() { return display.output.fd; }

void Display::present() {
    if (!display.started || display.gone) return;
    if (!send_pending()) return;
    follow_width_probe();
    render_changes(display.shown, Screen::cells(), display.pending);
    WidthProbe::append(display.shown, Screen::cells(), display.pending, display.written);
    if (display.pending.empty()) return;
    display.progress_ns = monotonic_ns();  // all was taken: the terminal's patience starts now
    Signals::prepare_restore(display.shown.cells, display.shown.size);
    send_pending();
}

int Display::waiting_output() { return display.pending.empty() ? -1 : display.output.fd; }

void Display::send_waiting() { send_pending(); }

void Display::look_at_line() { note_taken(); }

bool Display::stalled() { return display.started && output_stalled(); }

void Display::start_afresh() {
    display.shown.size = query_size();
    display.shown.repaint = true;
    Signals::prepare_restore(display.shown.cells, display.shown.size);
}

void Display::give_back() {
    follow_width_probe();
    if (!display.gone) {
        render_changes(display.shown, Screen::cells(), display.pending);
        render_restore(display.shown.cells, display.shown.size, display.pending);
        drain_output();
    }
    display.shown.attribute = unknown_attribute;
}
