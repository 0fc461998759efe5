// A directory search over a list of names that the tests set.
#include <cstring>

#include "fakes.h"
#include "file_finder.h"

namespace {
std::vector<std::string> directory;

int fill(FileFinder& finder) {
    if (finder.position >= directory.size()) return 18;  // no more files
    const std::string& name = directory[finder.position++];
    std::strncpy(finder.name, name.c_str(), sizeof finder.name - 1);
    finder.name[sizeof finder.name - 1] = '\0';
    return 0;
}
}  // namespace

void fake_directory(std::vector<std::string> names) { directory = std::move(names); }

FileFinder::~FileFinder() = default;

int FileFinder::first(const char*, unsigned) {
    position = 0;
    return fill(*this);
}

int FileFinder::next() { return fill(*this); }
