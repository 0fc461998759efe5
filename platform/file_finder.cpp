// Search of the current directory for DOS-style names. A name matches when it
// is a valid 8.3 name (a base of 1 to 8 characters from the DOS set and one
// dot) whose extension equals the pattern's, in any case. Other names are
// skipped, never shortened. A directory, or a link to one, is offered only
// when the mask admits directories; the entry's type from the folder tells,
// so the file itself is looked at only where the folder does not say.
#include "file_finder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int no_more_files = 18;

// The upper-case form of an ASCII letter, any other byte as it is. Names are
// compared and offered by ASCII rules alone, whatever the locale: in a Turkish
// one toupper would make the i of mail.asp a dotted capital I.
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True for the bytes a DOS name may hold besides its dot: ASCII letters and
// digits and a few signs.
bool dos_name_character(unsigned char c) {
    bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return letter_or_digit || (c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr);
}

// Fills name with the upper-case form of entry when it is an 8.3 name with the
// wanted extension.
bool name_matches(const char* entry, const char* extension, char* name) {
    const char* dot = std::strchr(entry, '.');
    if (dot == nullptr || std::strchr(dot + 1, '.') != nullptr) return false;
    std::size_t base_length = static_cast<std::size_t>(dot - entry);
    if (base_length < 1 || base_length > 8) return false;
    if (std::strlen(dot + 1) != std::strlen(extension)) return false;
    for (const char* p = entry; *p != '\0'; ++p)
        if (p != dot && !dos_name_character(static_cast<unsigned char>(*p))) return false;
    for (std::size_t i = 0; extension[i] != '\0'; ++i)
        if (ascii_upper(dot[1 + i]) != extension[i]) return false;
    std::size_t i = 0;
    for (; entry[i] != '\0'; ++i) name[i] = ascii_upper(entry[i]);
    name[i] = '\0';
    return true;
}

// True when the entry is a directory or a link to one.
bool is_directory(DIR* dir, const dirent* entry) {
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return entry->d_type == DT_DIR;
    struct stat info {};
    return fstatat(dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// True when the search's mask admits the entry.
bool admitted(const FileFinder& finder, DIR* dir, const dirent* entry) {
    return (finder.attributes & directory_attribute) != 0 || !is_directory(dir, entry);
}

void close_stream(FileFinder& finder) {
    if (finder.stream != nullptr) closedir(static_cast<DIR*>(finder.stream));
    finder.stream = nullptr;
}

// Reads on to the next matching entry; closes the stream after the last one.
int read_match(FileFinder& finder) {
    auto* dir = static_cast<DIR*>(finder.stream);
    if (dir == nullptr) return no_more_files;
    while (dirent* entry = readdir(dir)) {
        if (name_matches(entry->d_name, finder.extension, finder.name) && admitted(finder, dir, entry)) return 0;
    }
    close_stream(finder);
    return no_more_files;
}

}  // namespace

FileFinder::~FileFinder() { close_stream(*this); }

int FileFinder::first(const char* pattern, unsigned mask) {
    close_stream(*this);
    attributes = mask;
    // The pattern is "*." and an extension of at most three characters.
    const char* dot = std::strrchr(pattern, '.');
    std::size_t length = dot == nullptr ? 0 : std::strlen(dot + 1);
    if (dot == nullptr || length == 0 || length >= sizeof extension) return 2;
    for (std::size_t i = 0; i <= length; ++i)
        extension[i] = ascii_upper(dot[1 + i]);
    stream = opendir(".");
    if (stream == nullptr) return errno != 0 ? errno : 3;
    return read_match(*this);
}

int FileFinder::next() { return read_match(*this); }
