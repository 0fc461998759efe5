// Fixtures shared by the front-end tests: dial-file images of both layouts built
// from made-up names and numbers, the screen as the driver's frame leaves it,
// and ways to run code that ends the program and to read what it left. Header
// only, so every test file of the front end can use it as it is.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "clock_panel.h"
#include "dial_directory.h"
#include "driver.h"
#include "fakes.h"
#include "refusal.h"
#include "screen.h"
#include "test_files.h"

// Every front-end test starts from blank stand-ins and a blank screen.
struct FrontendTest : testing::Test {
    void SetUp() override { fakes_reset(); }
};

// The attribute of a cell in these colours.
constexpr unsigned char attribute(int foreground, int background) {
    return static_cast<unsigned char>((background << 4) | foreground);
}

// Where entry index starts in the image.
inline std::size_t entry_start(const DirectoryLayout& layout, int index) {
    return layout.header_size + static_cast<std::size_t>(index) * layout.entry_size;
}

// An image of the layout's size: a header of varied bytes and every entry empty.
inline Bytes empty_image(const DirectoryLayout& layout) {
    Bytes image(layout.image_size, 0);
    for (std::size_t i = 0; i < layout.header_size; ++i)
        image[i] = static_cast<unsigned char>(i * 31 + 7);
    for (std::size_t entry = 0; entry < layout.entry_count; ++entry)
        for (std::size_t i = 0; i < layout.empty_width; ++i)
            image[entry_start(layout, static_cast<int>(entry)) + i] = layout.empty_fill;
    return image;
}

// Writes bytes into entry index from offset on.
inline void put_bytes(Bytes& image, const DirectoryLayout& layout, int index, std::size_t offset,
                      const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        image.at(entry_start(layout, index) + offset + i) = static_cast<unsigned char>(bytes[i]);
}

// Makes entry index one in use: who, number and script, each followed by a zero
// byte. The entry's other bytes get a pattern of its own that holds no zero
// byte, blank or full stop, so it neither ends a text early nor empties the entry.
inline void put_entry(Bytes& image, const DirectoryLayout& layout, int index,
                      const std::string& who, const std::string& number,
                      const std::string& script) {
    for (std::size_t i = 0; i < layout.entry_size; ++i)
        image[entry_start(layout, index) + i] = static_cast<unsigned char>(0x80 + (index + i) % 64);
    put_bytes(image, layout, index, layout.who_offset, who + '\0');
    put_bytes(image, layout, index, layout.number_offset, number + '\0');
    put_bytes(image, layout, index, layout.script_offset, script + '\0');
}

// The bytes of entry index.
inline Bytes entry_bytes(const Bytes& image, const DirectoryLayout& layout, int index) {
    auto start = image.begin() + static_cast<long>(entry_start(layout, index));
    return Bytes(start, start + static_cast<long>(layout.entry_size));
}

// The program's image holding a copy of image (of the layout's size).
inline DialDirectory& directory_with(const DirectoryLayout& layout, const Bytes& image) {
    DialDirectory& directory = DialDirectory::obtain(layout);
    std::copy(image.begin(), image.end(), directory.storage);
    return directory;
}

// The bytes of a directory's image.
inline Bytes image_of(const DialDirectory& directory) {
    return Bytes(directory.storage, directory.storage + directory.layout->image_size);
}

// Runs code that is expected to end the program: the exit status, or -1 when
// the code returned instead.
inline int ended_status(const std::function<void()>& code) {
    try {
        code();
    } catch (const ProgramEnded& ended) {
        return ended.status;
    }
    return -1;
}

// A whole run of one edition; arguments are what follows the program name.
inline int run_program(const DirectoryLayout& layout, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{"ringwait"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return ended_status([&] { run_driver(static_cast<int>(words.size()), argv.data(), layout); });
}

// What a run that ended with this status left on the screen model.
inline EndedRun ended_run(int status) {
    EndedRun run{status, {}, {}};
    for (int row = 1; row <= screen_rows; ++row) {
        run.rows.push_back(screen_row(row));
        std::vector<ShownColours> colours;
        for (int column = 1; column <= screen_columns; ++column) {
            unsigned char attribute = screen_attribute(row, column);
            colours.push_back({attribute & 15, (attribute >> 4) & 7});
        }
        run.colours.push_back(colours);
    }
    return run;
}

// The screen as the driver has it when its first dialogue starts: cleared to
// blue, the clock panel drawn, the text position at (4, 1).
inline void start_screen() {
    Screen::set_background(1);
    Screen::clear(0);
    draw_clock_panel(2, 7, 1);
}

// The text cut or filled with blanks to the 80 columns of a row.
inline std::string padded(const std::string& text) {
    std::string row = text.substr(0, screen_columns);
    row.resize(screen_columns, ' ');
    return row;
}

// The row with text written over it from column on (1-based).
inline std::string overlay(std::string row, int column, const std::string& text) {
    row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return row.substr(0, screen_columns);
}

// length characters of the screen read from (row, 1) on, across row ends.
inline std::string screen_span(int row, int length) {
    std::string text;
    for (int r = row; r <= screen_rows && static_cast<int>(text.size()) < length; ++r)
        text += screen_row(r);
    return text.substr(0, static_cast<std::size_t>(length));
}

// The first row from row on whose text starts with prefix; 0 when there is none.
inline int row_starting_with(const std::string& prefix, int row = 1) {
    for (int r = row; r <= screen_rows; ++r)
        if (screen_row(r).starts_with(prefix)) return r;
    return 0;
}

// Key codes followed by more key codes.
inline std::vector<int> operator+(std::vector<int> codes, const std::vector<int>& more) {
    codes.insert(codes.end(), more.begin(), more.end());
    return codes;
}

inline std::ostream& operator<<(std::ostream& out, const ScreenPosition& position) {
    return out << "(" << position.row << ", " << position.column << ")";
}
