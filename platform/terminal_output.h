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

// The colours the terminal has in effect when they are not known.
constexpr int unknown_attribute = -1;

// What a terminal shows, as far as the renderer knows it, kept from one
// rendering to the next.
struct ShownTerminal {
    ScreenCells cells{};     // what it shows once the bytes rendered for it have gone out
    bool repaint = true;     // what it shows is unknown: the next rendering starts afresh
    int attribute = unknown_attribute;  // the colours in effect, so a ticking clock's are not sent again
    TerminalSize size{screen_rows, screen_columns};
    Charset charset{};       // how it takes the glyphs
};

// Appends to out the bytes that take the terminal from what it shows to now,
// each cell as its glyph in the terminal's character set, and notes that it
// shows now. With repaint set, the modes another program may have left on
// are switched off, bracketed paste goes on, autowrap goes off, the terminal
// is cleared and every cell that fits is sent.
void render_changes(ShownTerminal& terminal, const ScreenCells& now, std::string& out);

// Room enough for every restore that render_restore_bytes builds, with its NUL.
constexpr std::size_t restore_bytes_room = 64;

// Writes into out (room bytes, NUL-terminated) the bytes that leave a terminal
// showing shown for the shell: an unfinished escape sequence cancelled, colours
// reset, autowrap on, cursor shown, bracketed paste off, and the cursor at
// column 1 of a line of its own below the program's text and the text position. Allocates nothing, so a
// signal handler may use bytes made earlier. Returns how many bytes it wrote,
// without the NUL; a restore that does not fit is cut short.
std::size_t render_restore_bytes(const ScreenCells& shown, TerminalSize size, char* out, std::size_t room);

// Appends the same bytes to out.
void render_restore(const ScreenCells& shown, TerminalSize size, std::string& out);
