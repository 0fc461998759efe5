// Dial files made up for the end-to-end tests, in both releases' layouts, and
// what a finished run left, read from its terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pty_harness.h"
#include "refusal.h"
#include "test_files.h"

// Where a release keeps its entries and how it marks an empty one.
struct DialLayout {
    int header_size;
    int entry_size;
    int entry_count;
    int script_offset;
    unsigned char empty_fill;  // fills the first 24 bytes of an empty entry's name
};

constexpr DialLayout release20{250, 74, 200, 52, ' '};
constexpr DialLayout release11{150, 60, 100, 50, '.'};

constexpr int who_offset = 0;
constexpr int number_offset = 25;

// Bytes in a file of exactly this release's layout.
int image_size(const DialLayout& layout);

// A directory with every entry empty. Header and unused bytes carry a pattern
// that includes 0, 10, 13 and 26, so a byte changed or translated shows.
Bytes blank_directory(const DialLayout& layout);

// Puts an entry in use at index: its name, number and script name, each ended
// by a zero byte at its field's offset; the other bytes keep their pattern.
void put_entry(Bytes& directory, const DialLayout& layout, int index, std::string_view who,
               std::string_view number, std::string_view script);

// A small directory: an old dial slot, then entries 1 (Ada Example, script
// ADA), 4 (Bob Sample, script DIALUP12) and 9 (Cy Placeholder, no script).
Bytes sample_directory(const DialLayout& layout);

// The bytes of entry index.
Bytes entry_bytes(const Bytes& directory, const DialLayout& layout, int index);

// The exit status and the screen of a session whose program has ended.
EndedRun ended_run(const PtySession& session);
