// The choice of the entry to dial. The entries in use among 1 to 98 are offered
// in turn on row 4, each as a yes-or-no question, round and round until the
// user takes one or gives up with ESC, or the input ends.
#include "select_entry.h"

#include <cstdio>
#include <cstring>

#include "key_wait.h"
#include "keyboard.h"
#include "screen.h"

namespace {

constexpr int dial_row = 4;
constexpr int mark_column = 8;  // the 'y' of "[yn]"

// A field as a zero-terminated text; no field is longer than an entry.
struct FieldText {
    char text[128];
    explicit FieldText(std::string_view field) {
        std::size_t length = field.size() < sizeof text ? field.size() : sizeof text - 1;
        std::memcpy(text, field.data(), length);
        text[length] = '\0';
    }
};

// Writes the Dial line of an entry on its row: exactly 80 characters, cut or
// padded with blanks. Every byte of the entry's texts shows as its glyph, line
// ends too, so none of them can move the text off its row.
void write_dial_line(const DirectoryLayout& layout, const DialEntry& entry) {
    char text[512];
    std::snprintf(text, sizeof text, layout.dial_line_format, FieldText(entry.who).text,
                  FieldText(entry.number).text, FieldText(entry.script).text);
    char line[screen_columns + 1];
    std::snprintf(line, sizeof line, "%-*.*s", screen_columns, screen_columns, text);
    Screen::move_to(dial_row, 1);
    Screen::write_glyphs(line);
}

}  // namespace

bool any_entry_to_offer(const DialDirectory& directory) {
    for (int index = first_offered_entry; index <= last_offered_entry; ++index)
        if (!directory.is_empty(index)) return true;
    return false;
}

int select_entry(const DialDirectory& directory) {
    if (!any_entry_to_offer(directory)) return no_choice;
    int index = first_offered_entry;
    for (;;) {
        Screen::move_to(dial_row, 1);
        if (!directory.is_empty(index)) {
            write_dial_line(*directory.layout, directory.entry(index));
            int key = read_key_with_clock();
            if (key == key_esc) return no_choice;
            if (key == key_input_ended) {
                Screen::move_to(dial_row, 1);
                return choice_input_ended;
            }
            if (takes_offer(key)) {
                Screen::move_to(dial_row, mark_column);
                Screen::write("y] ");
                return index;
            }
        }
        index = index == last_offered_entry ? first_offered_entry : index + 1;
    }
}
