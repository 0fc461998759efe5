// The 80x25 cells the program draws on. Writes change only this model; the
// terminal layer compares it with what the terminal shows and sends the change.
#include "screen.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

ScreenCells model;

// The cell attribute of the current colours.
unsigned char current_attribute() {
    int foreground = model.foreground & 15;
    int blink = model.foreground >= 16 ? 0x80 : 0;
    return static_cast<unsigned char>(blink | (model.background << 4) | foreground);
}

// Sets every cell of a row of the model to a blank in the current colours;
// the text position stays where it is.
void set_row_blank(int row) {
    Cell blank{' ', current_attribute()};
    std::fill(std::begin(model.cells[row - 1]), std::end(model.cells[row - 1]), blank);
}

// Moves every row up by one; the new last row is blank in the current colours.
void scroll_up() {
    std::memmove(&model.cells[0], &model.cells[1], sizeof(model.cells[0]) * (screen_rows - 1));
    set_row_blank(screen_rows);
}

// Column 1 of the next row, scrolling when the position leaves the last row.
void next_row() {
    model.position.column = 1;
    if (model.position.row == screen_rows)
        scroll_up();
    else
        ++model.position.row;
}

// Puts the byte's glyph at the text position and moves on one column, to the
// next row after the last column.
void put_glyph(unsigned char byte) {
    model.cells[model.position.row - 1][model.position.column - 1] = {byte, current_attribute()};
    if (model.position.column == screen_columns)
        next_row();
    else
        ++model.position.column;
}

}  // namespace

void Screen::reset() {
    model.foreground = 7;
    model.background = 0;
    for (int row = 1; row <= screen_rows; ++row) set_row_blank(row);
    model.position = {1, 1};
    model.cursor_visible = true;
}

void Screen::clear(int /*area*/) {
    for (int row = 1; row <= screen_rows; ++row) set_row_blank(row);
    model.position = {1, 1};
}

ScreenPosition Screen::move_to(int row, int column) {
    ScreenPosition previous = model.position;
    model.position = {std::clamp(row, 1, screen_rows), std::clamp(column, 1, screen_columns)};
    return previous;
}

ScreenPosition Screen::position() { return model.position; }

int Screen::set_foreground(int colour) {
    int previous = model.foreground;
    model.foreground = colour >= 0 && colour <= 31 ? colour : 15;
    return previous;
}

void Screen::set_background(std::int32_t colour) { model.background = colour & 7; }

void Screen::write(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        auto byte = static_cast<unsigned char>(*p);
        if (byte == '\r') {
            model.position.column = 1;
        } else if (byte == '\n') {
            next_row();
        } else {
            put_glyph(byte);
        }
    }
}

void Screen::write_glyphs(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) put_glyph(static_cast<unsigned char>(*p));
}

int Screen::set_cursor_visible(int on) {
    int previous = model.cursor_visible ? 1 : 0;
    model.cursor_visible = on != 0;
    return previous;
}

const ScreenCells& Screen::cells() { return model; }

// The model starts as the display is found at start: light grey on black, cursor shown.
namespace {
const bool model_ready = (Screen::reset(), true);
}
