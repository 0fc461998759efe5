// Turns the screen model into terminal output: only what changed between what
// the terminal shows and what the model holds. Pure: builds bytes, writes none.
#pragma once

#include <string>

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
// to now. With repaint set, what the terminal shows is unknown and every cell
// that fits is sent. Assumes autowrap is off. attribute_in_effect is read and
// updated.
void render_changes(const ScreenCells& shown, const ScreenCells& now, bool repaint,
                    TerminalSize size, int& attribute_in_effect, std::string& out);

// The bytes that leave the terminal for the shell: colours reset, autowrap on,
// cursor shown and standing at the text position (kept inside the terminal).
void render_restore(const ScreenCells& now, TerminalSize size, std::string& out);
