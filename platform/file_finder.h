// Search of the current directory for names that match a pattern such as
// "*.ASP": any DOS 8.3 name with that extension, in any case.
#pragma once

#include <cstddef>

// Attribute mask that admits every kind of entry: read-only, hidden, system,
// volume label, directory and archive.
constexpr unsigned all_attributes = 0x3F;
// The bit of the mask that admits directories. Ordinary files are always
// offered; a Linux folder has no hidden, system or volume-label entries with
// a DOS name, so the other bits select nothing more.
constexpr unsigned directory_attribute = 0x10;

struct FileFinder {
    void* stream = nullptr;  // the search in progress: an open directory stream
    char extension[4] = {};  // the pattern's extension, upper case
    unsigned attributes = 0;  // the search's mask

    // The matched entry, the one thing of it the program reads.
    char name[13] = {};  // base name, '.', extension; upper case

    FileFinder() = default;
    FileFinder(const FileFinder&) = delete;
    FileFinder& operator=(const FileFinder&) = delete;
    ~FileFinder();

    // Starts a search; 0 with the record filled, else an error code.
    int first(const char* pattern, unsigned mask);

    // The next entry of the same search; 0 or an error code.
    int next();
};
