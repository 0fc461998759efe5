// The whole-run model's own account of the 80x25 text screen: each cell's
// byte and colour attribute, the text position, the colours in effect and
// whether the cursor shows. Written from how the PC text screen behaves, not
// from the program's screen model, so the run target can compare the two
// cell for cell.
#pragma once

#include <string_view>

constexpr int model_rows = 25;
constexpr int model_columns = 80;

// A cell's byte and its attribute: foreground in bits 0-3, background in
// bits 4-6, blink in bit 7.
struct ModelCell {
    unsigned char byte;
    unsigned char attribute;
};

struct ModelScreen {
    ModelCell cells[model_rows][model_columns];  // [row - 1][column - 1]
    int row = 1;
    int column = 1;
    int foreground = 7;  // 0 to 31; 16 to 31 blink
    int background = 0;  // 0 to 7
    bool cursor_shown = true;

    // The screen at start: blank in light grey on black, at (1, 1), the cursor shown.
    ModelScreen();
    // Blanks every cell in the current colours and goes to (1, 1).
    void clear();
    // Goes to a place, each value kept within the screen.
    void move(int to_row, int to_column);
    // Sets the foreground; a value outside 0 to 31 sets bright white.
    void set_foreground(int colour);
    // Writes text: a carriage return goes to column 1, a line feed to column
    // 1 of the next row, every other byte is put as a glyph.
    void write(std::string_view text);
    // Puts every byte of text as a glyph, carriage returns and line feeds too.
    void write_glyphs(std::string_view text);
};
