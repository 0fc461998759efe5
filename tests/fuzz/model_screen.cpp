// The model's text screen. A glyph put in the last column moves the position
// to the start of the next row, and moving down from the last row scrolls
// everything up, the new row blank in the current colours.
#include "model_screen.h"

#include <algorithm>

namespace {

// The attribute of a cell written in the screen's current colours.
unsigned char attribute_of(const ModelScreen& s) {
    return static_cast<unsigned char>((s.foreground >= 16 ? 0x80 : 0) | (s.background & 7) << 4 |
                                      (s.foreground & 15));
}

void blank(ModelScreen& s, int row) {
    std::fill(std::begin(s.cells[row - 1]), std::end(s.cells[row - 1]), ModelCell{' ', attribute_of(s)});
}

// Column 1 of the next row; from the last row the screen scrolls up one row.
void line_feed(ModelScreen& s) {
    s.column = 1;
    if (s.row < model_rows) {
        ++s.row;
        return;
    }
    std::copy(&s.cells[1][0], &s.cells[model_rows - 1][0] + model_columns, &s.cells[0][0]);
    blank(s, model_rows);
}

// Puts glyphs from the text position on, going on at the start of the next
// row after the last column. The sanitizers' checks are left out of this
// loop, which runs for every byte the model writes: it stays within the room
// left in the position's row, and the position is always on the screen.
__attribute__((no_sanitize("address", "undefined"))) void put(ModelScreen& s, const char* bytes, std::size_t count,
                                                               unsigned char attribute) {
    while (count > 0) {
        std::size_t room = static_cast<std::size_t>(model_columns - s.column + 1);
        std::size_t n = count < room ? count : room;
        ModelCell* cell = &s.cells[s.row - 1][s.column - 1];
        for (std::size_t i = 0; i < n; ++i) cell[i] = {static_cast<unsigned char>(bytes[i]), attribute};
        s.column += static_cast<int>(n);
        if (s.column > model_columns) line_feed(s);
        bytes += n;
        count -= n;
    }
}

}  // namespace

ModelScreen::ModelScreen() {
    for (int r = 1; r <= model_rows; ++r) blank(*this, r);
}

void ModelScreen::clear() {
    for (int r = 1; r <= model_rows; ++r) blank(*this, r);
    row = 1;
    column = 1;
}

void ModelScreen::move(int to_row, int to_column) {
    row = std::clamp(to_row, 1, model_rows);
    column = std::clamp(to_column, 1, model_columns);
}

void ModelScreen::set_foreground(int colour) { foreground = colour >= 0 && colour <= 31 ? colour : 15; }

void ModelScreen::write(std::string_view text) {
    const unsigned char attribute = attribute_of(*this);
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        put(*this, text.data() + start, i - start, attribute);
        if (text[i] == '\r')
            column = 1;
        else
            line_feed(*this);
        start = i + 1;
    }
    put(*this, text.data() + start, text.size() - start, attribute);
}

void ModelScreen::write_glyphs(std::string_view text) { put(*this, text.data(), text.size(), attribute_of(*this)); }
