// Dial-file fixtures for the end-to-end tests, and what a finished run left.
#include "dial_fixture.h"

#include <sys/wait.h>

// Release 2.0 gives 250 + 200 * 74 = 15050 bytes, release 1.1 gives 150 + 100 * 60 = 6150.
int image_size(const DialLayout& layout) {
    return layout.header_size + layout.entry_count * layout.entry_size;
}

Bytes blank_directory(const DialLayout& layout) {
    Bytes directory(static_cast<std::size_t>(image_size(layout)));
    // Every value from 0 to 255 turns up, 10, 13 and 26 among them.
    for (std::size_t i = 0; i < directory.size(); ++i)
        directory[i] = static_cast<unsigned char>((i * 7 + 3) % 256);
    // Runs after the pattern is laid, since it overwrites the start of each entry: entry 1 of
    // release 2.0 starts at 250 + 74 = 324, so bytes 324 to 347 take the fill and byte 348 on
    // keeps the pattern.
    for (int index = 0; index < layout.entry_count; ++index) {
        std::size_t start = static_cast<std::size_t>(layout.header_size + index * layout.entry_size);
        for (std::size_t i = 0; i < 24; ++i) directory[start + i] = layout.empty_fill;
    }
    return directory;
}

void put_entry(Bytes& directory, const DialLayout& layout, int index, std::string_view who,
               std::string_view number, std::string_view script) {
    std::size_t start = static_cast<std::size_t>(layout.header_size + index * layout.entry_size);
    // Nothing here checks lengths: a text and its zero byte must fit before the next field. A name
    // has 25 bytes, so at most 24 characters. An empty text writes just the zero byte.
    auto put_field = [&](int offset, std::string_view text) {
        std::size_t at = start + static_cast<std::size_t>(offset);
        for (char c : text) directory[at++] = static_cast<unsigned char>(c);
        directory[at] = 0;
    };
    put_field(who_offset, who);
    put_field(number_offset, number);
    put_field(layout.script_offset, script);
}

Bytes sample_directory(const DialLayout& layout) {
    Bytes directory = blank_directory(layout);
    put_entry(directory, layout, 0, "Old Slot", "555-0000", "OLDSCRPT");
    put_entry(directory, layout, 1, "Ada Example", "555-0101", "ADA");
    put_entry(directory, layout, 4, "Bob Sample", "555-0144", "DIALUP12");
    put_entry(directory, layout, 9, "Cy Placeholder", "+1 555 0199", "");
    return directory;
}

// The index must lie below entry_count, or the range runs past the end of the directory.
Bytes entry_bytes(const Bytes& directory, const DialLayout& layout, int index) {
    auto start = directory.begin() + layout.header_size + index * layout.entry_size;
    return Bytes(start, start + layout.entry_size);
}

EndedRun ended_run(const PtySession& session) {
    EndedRun run{-1, {}, {}};
    // Status stays -1 for a program still running or killed by a signal, so it can't be mistaken
    // for an exit status, which is 0 to 255.
    if (session.reaped && WIFEXITED(session.wait_status)) run.status = WEXITSTATUS(session.wait_status);
    // The emulator counts rows and columns from 1, while the vectors filled here count from 0:
    // screen row 4 becomes rows[3].
    for (int row = 1; row <= session.screen.rows; ++row) {
        run.rows.push_back(session.screen.row_text(row));
        std::vector<ShownColours> colours;
        for (int column = 1; column <= session.screen.columns; ++column) {
            VtermCell cell = session.screen.cell(row, column);
            colours.push_back({cell.foreground, cell.background});
        }
        run.colours.push_back(colours);
    }
    return run;
}
