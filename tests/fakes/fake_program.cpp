// The program end of the unit tests: the status is thrown to the test.
#include "fakes.h"
#include "program.h"
#include "screen.h"

void Program::end(int status) { throw ProgramEnded{status}; }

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

void fakes_reset() {
    Screen::reset();
    fake_keyboard_script({});
    fake_keyboard_on_read(nullptr);
    fake_keyboard_on_wait(nullptr);
    fake_clock_set(1991, 12, 25, 9, 5, 3);
    fake_directory({});
    fake_file_reset();
}
