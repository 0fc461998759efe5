// Temporary folders and whole-file reads and writes for the tests that run the
// program on real dial files, locales built into such a folder, and the way
// to run a program with a normal user's rights.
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

// Builds the locale of source (such as "tr_TR") in the character set charmap
// with localedef into the folder, under the name that LC_ALL then gives it
// with LOCPATH set to the folder. False where localedef or the locale's
// source is missing, which the caller takes as a reason to skip.
bool build_locale(const TempDir& folder, const std::string& source, const std::string& charmap,
                  const std::string& name);

// The words that start a command with a normal user's rights, under which a
// file's mode decides what opens: none when the tests run as such a user; as
// root, whose rights open a file of any mode, setpriv to nobody, with no
// groups. A folder such a command works in must be open to it (0755 or 0555,
// not the 0700 of a TempDir).
std::vector<std::string> as_normal_user();
