// Dial-file fixtures and temporary directories for the end-to-end tests.
#include "dial_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

int image_size(const DialLayout& layout) {
    return layout.header_size + layout.entry_count * layout.entry_size;
}

Bytes blank_directory(const DialLayout& layout) {
    Bytes directory(static_cast<std::size_t>(image_size(layout)));
    // Every value from 0 to 255 turns up, 10, 13 and 26 among them.
    for (std::size_t i = 0; i < directory.size(); ++i)
        directory[i] = static_cast<unsigned char>((i * 7 + 3) % 256);
    for (int index = 0; index < layout.entry_count; ++index) {
        std::size_t start = static_cast<std::size_t>(layout.header_size + index * layout.entry_size);
        for (std::size_t i = 0; i < 24; ++i) directory[start + i] = layout.empty_fill;
    }
    return directory;
}

void put_entry(Bytes& directory, const DialLayout& layout, int index, std::string_view who,
               std::string_view number, std::string_view script) {
    std::size_t start = static_cast<std::size_t>(layout.header_size + index * layout.entry_size);
    auto put_field = [&](int offset, std::string_view text) {
        std::size_t at = start + static_cast<std::size_t>(offset);
        for (char c : text) directory[at++] = static_cast<unsigned char>(c);
        directory[at] = 0;
    };
    put_field(who_offset, who);
    put_field(number_offset, number);
    put_field(layout.script_offset, script);
}

Bytes sample_directory(const DialLayout& layout) {
    Bytes directory = blank_directory(layout);
    put_entry(directory, layout, 0, "Old Slot", "555-0000", "OLDSCRPT");
    put_entry(directory, layout, 1, "Ada Example", "555-0101", "ADA");
    put_entry(directory, layout, 4, "Bob Sample", "555-0144", "DIALUP12");
    put_entry(directory, layout, 9, "Cy Placeholder", "+1 555 0199", "");
    return directory;
}

Bytes entry_bytes(const Bytes& directory, const DialLayout& layout, int index) {
    auto start = directory.begin() + layout.header_size + index * layout.entry_size;
    return Bytes(start, start + layout.entry_size);
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ringwait-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    else
        path = pattern;
}

TempDir::~TempDir() {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string path_in(const TempDir& dir, const std::string& name) { return dir.path + "/" + name; }

void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "writing " << path;
}

Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void touch(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) ADD_FAILURE() << "creating " << path;
}
