// The 80x25 text screen the program draws on: a grid of cells, each a byte and
// a colour attribute, with a text position, the current colours and the cursor
// setting. Nothing here writes to the terminal; platform/terminal renders it.
#pragma once

#include <cstdint>

// The PC colours the program uses, as foreground or background numbers.
constexpr int blue = 1;
constexpr int red = 4;
constexpr int light_grey = 7;
constexpr int yellow = 14;
constexpr int bright_white = 15;

constexpr int screen_rows = 25;
constexpr int screen_columns = 80;

// Attribute layout: foreground in bits 0-3, background in bits 4-6, blink in bit 7.
struct Cell {
    unsigned char byte;
    unsigned char attribute;
    bool operator==(const Cell&) const = default;
};

struct ScreenPosition {
    int row;     // 1 to screen_rows
    int column;  // 1 to screen_columns
    bool operator==(const ScreenPosition&) const = default;
};

struct ScreenCells {
    Cell cells[screen_rows][screen_columns];  // [row - 1][column - 1]
    ScreenPosition position;
    int foreground;  // 0 to 31; 16 to 31 blink
    int background;  // 0 to 7
    bool cursor_visible;
};

namespace Screen {

// Blanks every cell in the current colours and moves to (1, 1). Area 0 is the whole screen.
void clear(int area);

// Moves the text position, clamping each value to the screen; returns the old position.
ScreenPosition move_to(int row, int column);

// The text position.
ScreenPosition position();

// Sets the foreground (a value outside 0-31 sets 15); returns the previous one.
int set_foreground(int colour);

// Sets the background from the low three bits of the colour.
void set_background(std::int32_t colour);

// Writes NUL-terminated bytes at the text position in the current colours.
// A carriage return goes to column 1 of the row, a line feed to column 1 of
// the next; every other byte shows as its glyph.
void write(const char* text);

// Writes NUL-terminated bytes as write does, but shows every byte as its
// glyph, carriage returns and line feeds too; only the column moves on.
void write_glyphs(const char* text);

// Hides (0) or shows the cursor; returns the previous setting, 0 or 1.
int set_cursor_visible(int on);

// The whole model, for rendering and for tests.
const ScreenCells& cells();

// Puts the model back in its state at start: blank light grey on black, (1, 1), cursor shown.
void reset();

}  // namespace Screen
