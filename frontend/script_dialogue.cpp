// The script question and the list of matching names. On yes the names of the
// current directory's matching files are shown one at a time on the question's
// row; the one shown is stored in the dial slot's script field as it is shown,
// so the field always holds the name on the screen until the user decides.
#include "script_dialogue.h"

#include <cstdio>
#include <cstring>

#include "file_finder.h"
#include "key_wait.h"
#include "keyboard.h"
#include "screen.h"

namespace {

constexpr const char* list_prompt = "\rSelect this command [yn] ==> ";
constexpr int list_column = 30;      // where names start, right after the list prompt
constexpr int list_yes_column = 22;  // the 'y' of the list prompt's "[yn]"
constexpr std::size_t longest_base_name = 8;  // DOS 8.3 names
// Seven blanks after every name shown: a name of at least one character and
// its blanks cover the eight columns of the longest earlier name.
constexpr const char* name_blanking = "       ";

// Stores the base name of a matched file name (up to its '.') and a zero byte.
void store_base_name(const char* name, std::span<unsigned char> field) {
    std::size_t length = std::strcspn(name, ".");
    if (length > longest_base_name) length = longest_base_name;
    if (length > field.size() - 1) length = field.size() - 1;
    std::memcpy(field.data(), name, length);
    field[length] = 0;
}

// Shows the field's name at the list column, with blanks over a longer earlier name.
void show_name(int row, std::span<const unsigned char> field) {
    char text[longest_base_name + 1];
    std::size_t length = 0;
    while (length < longest_base_name && field[length] != 0) {
        text[length] = static_cast<char>(field[length]);
        ++length;
    }
    text[length] = '\0';
    Screen::move_to(row, list_column);
    Screen::write(text);
    Screen::write(name_blanking);
}

// Ends the dialogue on the end of input, at the start of its row.
ScriptDialogueEnd input_ended_on(int row) {
    Screen::move_to(row, 1);
    return ScriptDialogueEnd::input_ended;
}

// The list of matching names on the question's row, after the list prompt.
ScriptDialogueEnd choose_from_list(const DirectoryLayout& layout, int row, std::span<unsigned char> field) {
    Screen::write(list_prompt);
    FileFinder finder;
    for (;;) {
        // A search from the start; "nothing" here means no matching file at all.
        if (finder.first(layout.script_pattern, all_attributes) != 0) {
            Screen::move_to(row, list_column);
            Screen::write(layout.no_files_text);
            field[0] = 0;
            return ScriptDialogueEnd::answered;
        }
        bool name_found = true;
        while (name_found) {
            store_base_name(finder.name, field);
            show_name(row, field);
            int key = read_key_with_clock();
            if (key == key_input_ended) return input_ended_on(row);
            if (key == key_esc) {
                field[0] = 0;
                return ScriptDialogueEnd::answered;
            }
            if (takes_offer(key)) {
                Screen::move_to(row, list_yes_column);
                Screen::write("y] ");
                return ScriptDialogueEnd::answered;
            }
            // Every other key shows the next name; after the last one the list starts over.
            name_found = finder.next() == 0;
        }
    }
}

}  // namespace

ScriptDialogueEnd attach_script(const DirectoryLayout& layout, std::span<unsigned char> field) {
    Screen::write(layout.script_question);
    const int row = Screen::position().row;

    int answer = 0;
    while (answer != 'y' && answer != 'n') {
        answer = read_key_with_clock();
        if (answer == key_esc) return ScriptDialogueEnd::answered;
        if (answer == key_input_ended) return input_ended_on(row);
    }
    // The echo starts on the 'Y' of "[Yn]", which stands two columns before the
    // end of the question as the screen shows it, without its leading "\n\r".
    const int visible_length = static_cast<int>(std::strlen(layout.script_question)) - 2;
    const int answer_column = visible_length - 2;
    char echo[4];
    std::snprintf(echo, sizeof echo, "%c] ", answer);
    Screen::move_to(row, answer_column);
    Screen::write(echo);
    if (answer == 'n') return ScriptDialogueEnd::answered;
    return choose_from_list(layout, row, field);
}
