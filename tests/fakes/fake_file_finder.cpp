// A directory search over a list of names that the tests set. Like the real
// search it yields only the names with the pattern's extension, and it keeps
// what it was asked for.
#include <strings.h>

#include <cstring>

#include "fakes.h"
#include "file_finder.h"

namespace {
std::vector<std::string> directory;
DirectorySearch latest{"", 0};
std::size_t next_name = 0;  // of the one search in progress, as the program makes

// True when the name's extension is the search's, in any case.
bool has_extension(const std::string& name, const char* extension) {
    std::size_t dot = name.rfind('.');
    return dot != std::string::npos && strcasecmp(name.c_str() + dot + 1, extension) == 0;
}

// Fills the record with the next matching name of the list; 18 (no more files) after the last.
int fill(FileFinder& finder) {
    while (next_name < directory.size()) {
        const std::string& name = directory[next_name++];
        if (!has_extension(name, finder.extension)) continue;
        std::strncpy(finder.name, name.c_str(), sizeof finder.name - 1);
        finder.name[sizeof finder.name - 1] = '\0';
        return 0;
    }
    return 18;
}
}  // namespace

void fake_directory(std::vector<std::string> names) {
    directory = std::move(names);
    latest = {"", 0};
}

const DirectorySearch& fake_directory_search() { return latest; }

FileFinder::~FileFinder() = default;

int FileFinder::first(const char* pattern, unsigned mask) {
    latest = {pattern, mask};
    // The pattern is "*." and an extension, as the program gives it.
    const char* dot = std::strrchr(pattern, '.');
    std::strncpy(extension, dot != nullptr ? dot + 1 : "", sizeof extension - 1);
    next_name = 0;
    return fill(*this);
}

int FileFinder::next() { return fill(*this); }
