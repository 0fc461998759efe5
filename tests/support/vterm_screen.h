// A terminal emulator (libvterm) fed with a program's output, read back as
// text, colours and cursor state. Used where a test must see what a real
// terminal would show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

// A rectangle of cells: first and last row and column, 1-based.
struct VtermArea {
    int first_row, last_row, first_column, last_column;
};

// What the emulator reported changing while record_changes is set: the cells
// written or erased, and the rectangles it moved (to, from), as a scroll does.
struct VtermChanges {
    std::vector<VtermArea> damaged;
    std::vector<std::pair<VtermArea, VtermArea>> moved;
};

// Appends the UTF-8 form of a code point, as a test reads cells back.
void utf8_append(std::string& out, std::uint32_t c);

// Colours as the program's palette numbers: 0-7 normal, 8-15 bright, -1 default.
struct VtermCell {
    std::string text;  // UTF-8 of the character, " " for an empty cell
    int foreground;
    int background;
    bool blink;
};

struct VtermScreen {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    int rows = 0;
    int columns = 0;
    std::string replies;  // what the emulator sends back (answers to queries)
    bool cursor_shown = true;  // kept up to date from the emulator's property changes
    bool record_changes = false;
    VtermChanges changes;

    VtermScreen(int rows, int columns);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes);
    void resize(int new_rows, int new_columns);

    VtermCell cell(int row, int column) const;         // 1-based
    std::string row_text(int row) const;               // UTF-8, trailing blanks kept
    int cursor_row() const;                            // 1-based
    int cursor_column() const;                         // 1-based
    bool cursor_visible() const;
    bool brackets_pastes();                            // a paste would be sent between ESC [ 200 ~ and ESC [ 201 ~
};
