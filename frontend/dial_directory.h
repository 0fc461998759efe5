// The dial file's image: a header followed by fixed-size entries, held whole in
// memory. Only entry 0, the dial slot, is ever changed, and only it is written
// back. Each edition binds one DirectoryLayout, which also carries the
// edition's texts.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

struct DirectoryLayout {
    const char* title_text;
    std::size_t image_size;     // bytes of the file held and read
    std::size_t header_size;    // bytes before entry 0
    std::size_t entry_size;
    std::size_t entry_count;
    std::size_t who_offset;
    std::size_t number_offset;
    std::size_t script_offset;
    unsigned char empty_fill;   // fills the start of an empty entry's who
    std::size_t empty_width;    // leading bytes of who compared with empty_fill
    const char* dial_line_format;
    const char* script_question;
    const char* script_pattern;
    const char* no_files_text;
    const char* release_name;   // "2.0" or "1.1", for the wrong-release message
    const char* program_name;   // the edition that takes files of this layout
};

extern const DirectoryLayout layout_r20;
extern const DirectoryLayout layout_r11;

// The layout a dial file of this size has: Release 2.0 from its image size up
// (bytes after the directory are kept), Release 1.1 below that down to its own
// image size, and none (nullptr) for a shorter file. Each program takes only
// the files of its own layout, and ringwait-slot tells the release the same way.
const DirectoryLayout* layout_for_size(std::size_t size);

// The image of the larger layout; one buffer of this size holds either.
constexpr std::size_t largest_image_size = 15050;

// The three texts of an entry; each ends at its zero byte or at the end of the entry.
struct DialEntry {
    std::string_view who;
    std::string_view number;
    std::string_view script;
};

struct DialDirectory {
    const DirectoryLayout* layout;
    unsigned char storage[largest_image_size];  // the image is its first layout->image_size bytes

    // The program's one image, in static storage, so obtaining it cannot fail:
    // bound to the layout and all zero until loaded.
    static DialDirectory& obtain(const DirectoryLayout& layout);

    // Reads image_size bytes from the start of the open file. Returns 0, an
    // errno value, or -1 when the file ends first.
    int load(int fd);

    DialEntry entry(int index) const;

    // True when each of the first empty_width bytes of who equals empty_fill.
    bool is_empty(int index) const;

    // Copies entry index over entry 0.
    void promote(int index);

    // The dial slot's script field: from its offset to the end of entry 0.
    std::span<unsigned char> slot_script();

    // Writes entry 0 at its offset in the file, then syncs the file; the header
    // and the other entries are never written. Returns 0 or an errno value.
    int store(int fd);

private:
    // Where entry index starts in the image.
    std::size_t entry_start(int index) const;
};
