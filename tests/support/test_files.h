// Temporary folders and whole-file reads and writes for the tests that run the
// program on real dial files.
#pragma once

#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// A fresh folder of its own for one test, removed with everything in it at the
// end. Its name is short (/tmp/rw and six characters), so that a message that
// holds a path inside it fits a row.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The path of name inside the folder.
    std::string file(const std::string& name) const;
};

// Creates or replaces the file with exactly these bytes.
void write_file(const std::string& path, const Bytes& bytes);

// The file's bytes; none when it cannot be read.
Bytes read_file(const std::string& path);

// Creates an empty file (a script file is only ever listed, never read).
void touch(const std::string& path);
