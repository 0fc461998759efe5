// The dial file's image and the two layouts the programs are built for. The
// image is read once, changed only in entry 0 and written back whole, so the
// header and every other entry reach the file byte for byte as they were read.
#include "dial_directory.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// clang-format off
//                                 title                       image  header entry count who number script fill width
const DirectoryLayout layout_r20 = {" RINGWAIT Release 2.0 ",  15050, 250,   74,   200,  0,  25,    52,    ' ', 24,
    "Dial? [yn] WHO='%s' @(%s) ASP(%s)",
    "\n\rDo you want to add a script file? [Yn]",
    "*.ASP",
    "No .ASP files found",
    "2.0", 0};
const DirectoryLayout layout_r11 = {" RINGWAIT Release 1.1 ",  6150,  150,   60,   100,  0,  25,    50,    '.', 24,
    "Dial? [yn] WHO='%s' @(%s) CMD(%s)",
    "\n\rDo you want to add a command file? [Yn]",
    "*.CMD",
    "No .CMD files found",
    "1.1", 15050};
// clang-format on

namespace {

// The text at offset within an entry: up to its zero byte or the entry's end.
std::string_view entry_text(const unsigned char* entry, std::size_t entry_size, std::size_t offset) {
    const auto* start = reinterpret_cast<const char*>(entry + offset);
    const void* zero = std::memchr(start, 0, entry_size - offset);
    std::size_t length = zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - start)
                                         : entry_size - offset;
    return {start, length};
}

}  // namespace

DialDirectory DialDirectory::obtain(const DirectoryLayout& layout) {
    return {&layout, std::vector<unsigned char>(layout.image_size, 0)};
}

int DialDirectory::load(int fd) {
    std::size_t done = 0;
    while (done < image.size()) {
        ssize_t n = pread(fd, image.data() + done, image.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return -1;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

DialEntry DialDirectory::entry(int index) const {
    const unsigned char* start = image.data() + layout->header_size + static_cast<std::size_t>(index) * layout->entry_size;
    return {entry_text(start, layout->entry_size, layout->who_offset),
            entry_text(start, layout->entry_size, layout->number_offset),
            entry_text(start, layout->entry_size, layout->script_offset)};
}

bool DialDirectory::is_empty(int index) const {
    const unsigned char* who =
        image.data() + layout->header_size + static_cast<std::size_t>(index) * layout->entry_size + layout->who_offset;
    return std::all_of(who, who + layout->empty_width, [this](unsigned char b) { return b == layout->empty_fill; });
}

void DialDirectory::promote(int index) {
    unsigned char* slot = image.data() + layout->header_size;
    std::memmove(slot, slot + static_cast<std::size_t>(index) * layout->entry_size, layout->entry_size);
}

std::span<unsigned char> DialDirectory::slot_script() {
    return {image.data() + layout->header_size + layout->script_offset, layout->entry_size - layout->script_offset};
}

int DialDirectory::store(int fd) {
    std::size_t done = 0;
    while (done < image.size()) {
        ssize_t n = pwrite(fd, image.data() + done, image.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0) return errno;
    return 0;
}
