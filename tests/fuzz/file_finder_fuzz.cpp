// Fuzzes the real directory search over a scratch folder of fuzzed names:
// files, and folders among them. A search for either edition's pattern must
// give each valid 8.3 name with that extension exactly once, in upper case,
// and nothing else (model.h says which names those are).
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "file_finder.h"
#include "model.h"
#include "scratch.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "file_finder_fuzz: %s\n", what);
    std::abort();
}

// Makes the scratch folder the current directory, once.
void enter_scratch() {
    static const bool entered = [] {
        if (chdir(scratch_folder("finder-fuzz").c_str()) != 0) fail("no scratch folder");
        return true;
    }();
    (void)entered;
}

// Removes every entry of the current directory (files and empty folders).
void empty_scratch() {
    DIR* dir = opendir(".");
    if (dir == nullptr) fail("cannot list the scratch folder");
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    closedir(dir);
    for (const std::string& name : names)
        if (unlink(name.c_str()) != 0) rmdir(name.c_str());
}

// A name: a fuzzed base from a DOS-like alphabet or raw bytes, and an extension from a short list.
std::string make_name(FuzzedDataProvider& input) {
    static const char* const extensions[] = {".ASP", ".asp", ".CMD", ".cmd", ".aSp", ".AS", ".ASPX", "", ".TXT", ".ASP."};
    static const char alphabet[] = "ABCXYZabcxyz0189!#$%&'()-@^_`{}~ .+,;=[]\x80\xe9";
    std::string base;
    int length = input.ConsumeIntegralInRange<int>(0, 10);
    bool raw = input.ConsumeIntegralInRange<int>(0, 7) == 0;
    for (int i = 0; i < length; ++i) {
        char c = raw ? static_cast<char>(input.ConsumeIntegralInRange<int>(1, 255))
                     : alphabet[input.ConsumeIntegralInRange<std::size_t>(0, sizeof alphabet - 2)];
        if (c != '/') base += c;
    }
    return base + extensions[input.ConsumeIntegralInRange<int>(0, 9)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    enter_scratch();
    empty_scratch();
    const EditionFacts& e = input.ConsumeBool() ? facts_r11 : facts_r20;
    std::set<std::string> made;
    int count = input.ConsumeIntegralInRange<int>(0, 12);
    for (int i = 0; i < count; ++i) {
        std::string name = make_name(input);
        bool folder = input.ConsumeIntegralInRange<int>(0, 3) == 0;
        if (name.empty() || name == "." || name == ".." || made.count(name) != 0) continue;
        int made_it = folder ? mkdir(name.c_str(), 0700) : open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (made_it < 0) continue;
        if (!folder) close(made_it);
        made.insert(name);
    }
    std::vector<std::string> expected;
    for (const std::string& name : made)
        if (std::string dos = dos_name(name, e.extension); !dos.empty()) expected.push_back(dos);

    std::vector<std::string> found;
    FileFinder finder;
    std::string pattern = std::string("*.") + e.extension;
    for (int result = finder.first(pattern.c_str(), all_attributes); result == 0; result = finder.next()) {
        if (found.size() > made.size()) fail("the search gives more names than the folder holds");
        found.emplace_back(finder.name);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    if (found != expected) fail("the names found are not the valid 8.3 names of the pattern");
    return 0;
}
