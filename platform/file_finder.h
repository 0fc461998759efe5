// Search of the current directory for names that match a pattern such as
// "*.ASP": any DOS 8.3 name with that extension, in any case.
#pragma once

#include <cstddef>
#include <cstdint>

// Attribute mask that admits every kind of entry: read-only, hidden, system,
// volume label, directory and archive.
constexpr unsigned all_attributes = 0x3F;

struct FileFinder {
    void* stream = nullptr;  // the search in progress: an open directory stream
    char extension[4] = {};  // the pattern's extension, upper case

    // The matched entry. Only name is used by the program.
    unsigned char attribute = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t size = 0;
    char name[13] = {};  // base name, '.', extension; upper case

    FileFinder() = default;
    FileFinder(const FileFinder&) = delete;
    FileFinder& operator=(const FileFinder&) = delete;
    ~FileFinder();

    // Starts a search; 0 with the record filled, else an error code.
    int first(const char* pattern, unsigned attributes);

    // The next entry of the same search; 0 or an error code.
    int next();
};
