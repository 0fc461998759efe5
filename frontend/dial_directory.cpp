// The dial file's image and the two layouts the programs are built for. The
// image is read once and changed only in entry 0, and only entry 0 is written
// back, so the header and every other entry of the file stay as they are,
// also when another program changed them meanwhile.
#include "dial_directory.h"

#include <cerrno>
#include <cstring>

#include "dial_file.h"

constexpr DirectoryLayout layout_r20 = {
    .title_text = " RINGWAIT Release 2.0 ",
    .image_size = 15050,
    .header_size = 250,
    .entry_size = 74,
    .entry_count = 200,
    .who_offset = 0,
    .number_offset = 25,
    .script_offset = 52,
    .empty_fill = ' ',
    .empty_width = 24,
    .dial_line_format = "Dial? [yn] WHO='%s' @(%s) ASP(%s)",
    .script_question = "\n\rDo you want to add a script file? [Yn]",
    .script_pattern = "*.ASP",
    .no_files_text = "No .ASP files found",
    .release_name = "2.0",
    .program_name = "ringwait20",
};

constexpr DirectoryLayout layout_r11 = {
    .title_text = " RINGWAIT Release 1.1 ",
    .image_size = 6150,
    .header_size = 150,
    .entry_size = 60,
    .entry_count = 100,
    .who_offset = 0,
    .number_offset = 25,
    .script_offset = 50,
    .empty_fill = '.',
    .empty_width = 24,
    .dial_line_format = "Dial? [yn] WHO='%s' @(%s) CMD(%s)",
    .script_question = "\n\rDo you want to add a command file? [Yn]",
    .script_pattern = "*.CMD",
    .no_files_text = "No .CMD files found",
    .release_name = "1.1",
    .program_name = "ringwait11",
};

static_assert(layout_r20.image_size <= largest_image_size && layout_r11.image_size <= largest_image_size);

const DirectoryLayout* layout_for_size(std::size_t size) {
    if (size >= layout_r20.image_size) return &layout_r20;
    if (size >= layout_r11.image_size) return &layout_r11;
    return nullptr;
}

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

DialDirectory& DialDirectory::obtain(const DirectoryLayout& layout) {
    static DialDirectory directory;
    directory.layout = &layout;
    std::memset(directory.storage, 0, sizeof directory.storage);
    return directory;
}

std::size_t DialDirectory::entry_start(int index) const {
    return layout->header_size + static_cast<std::size_t>(index) * layout->entry_size;
}

int DialDirectory::load(int fd) {
    std::size_t done = 0;
    while (done < layout->image_size) {
        ssize_t n = retry_interrupted([&] {
            return DialFile::read_at(fd, storage + done, layout->image_size - done, static_cast<std::int64_t>(done));
        });
        if (n < 0) return errno;
        if (n == 0) return -1;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

DialEntry DialDirectory::entry(int index) const {
    const unsigned char* start = storage + entry_start(index);
    return {entry_text(start, layout->entry_size, layout->who_offset),
            entry_text(start, layout->entry_size, layout->number_offset),
            entry_text(start, layout->entry_size, layout->script_offset)};
}

bool DialDirectory::is_empty(int index) const {
    // All the bytes are the fill when the first one is and each equals the
    // next: one comparison, since the entry choice asks this of up to 98
    // entries for every key that declines one.
    const unsigned char* who = storage + entry_start(index) + layout->who_offset;
    return who[0] == layout->empty_fill && std::memcmp(who, who + 1, layout->empty_width - 1) == 0;
}

void DialDirectory::promote(int index) {
    std::memmove(storage + entry_start(0), storage + entry_start(index), layout->entry_size);
}

std::span<unsigned char> DialDirectory::slot_script() {
    return {storage + entry_start(0) + layout->script_offset, layout->entry_size - layout->script_offset};
}

int DialDirectory::store(int fd) {
    const std::size_t slot = entry_start(0);
    std::size_t done = 0;
    while (done < layout->entry_size) {
        ssize_t n = retry_interrupted([&] {
            return DialFile::write_at(fd, storage + slot + done, layout->entry_size - done,
                                      static_cast<std::int64_t>(slot + done));
        });
        if (n < 0) return errno;
        if (n == 0) return EIO;  // no progress: the write would never end
        done += static_cast<std::size_t>(n);
    }
    if (retry_interrupted([&] { return DialFile::sync(fd); }) != 0) return errno;
    return 0;
}
