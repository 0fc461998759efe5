// What the tests read off the real screen model: a row's bytes, a stretch of
// them, and a cell's attribute.
#include "fakes.h"
#include "screen.h"

std::string screen_text(int row, int column, int length) {
    std::string text;
    for (int c = column; c < column + length && c <= screen_columns; ++c)
        text += static_cast<char>(Screen::cells().cells[row - 1][c - 1].byte);
    return text;
}

std::string screen_row(int row) { return screen_text(row, 1, screen_columns); }

unsigned char screen_attribute(int row, int column) {
    return Screen::cells().cells[row - 1][column - 1].attribute;
}
