// Turns the screen model into terminal output: only what changed between what
// the terminal shows and what the model holds. Pure: builds bytes, writes none.
#pragma once

#include <cstddef>
#include <string>

#include "charset.h"
#include "screen.h"

struct TerminalSize {
    int rows;
    int columns;
};

// The colours the terminal has in effect: a cell attribute, or -1 when unknown.
// Kept from one rendering to the next, so the colours of a ticking clock are
// not sent again each second.
constexpr int unknown_attribute = -1;

// Appends to out the bytes that take a terminal showing shown (of the given size)
// to now, each cell as its glyph in the terminal's character set. With repaint
// set, what the terminal shows is unknown: the modes another program may have
// left on are switched off, autowrap goes off, the terminal is cleared and
// every cell that fits is sent. attribute_in_effect is read and updated.
void render_changes(const ScreenCells& shown, const ScreenCells& now, bool repaint, TerminalSize size,
                    const Charset& charset, int& attribute_in_effect, std::string& out);

// Room enough for every restore that render_restore_bytes builds, with its NUL.
constexpr std::size_t restore_bytes_room = 64;

// Writes into out (room bytes, NUL-terminated) the bytes that leave a terminal
// showing shown for the shell: an unfinished escape sequence cancelled, colours
// reset, autowrap on, cursor shown, and the cursor at column 1 of a line of its
// own below the program's text and the text position. Allocates nothing, so a
// signal handler may use bytes made earlier. Returns how many bytes it wrote,
// without the NUL; a restore that does not fit is cut short.
std::size_t render_restore_bytes(const ScreenCells& shown, TerminalSize size, char* out, std::size_t room);

// Appends the same bytes to out.
void render_restore(const ScreenCells& shown, TerminalSize size, std::string& out);
