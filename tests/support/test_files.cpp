// Temporary folders, whole-file reads and writes, and scratch locales for the tests.
#include "test_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// mkdtemp writes the chosen name over the six X's, so the template has to be a writable array. On
// failure path stays empty.
TempDir::TempDir() {
    char name[] = "/tmp/rwXXXXXX";
    if (mkdtemp(name) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    else
        path = name;
}

TempDir::~TempDir() {
    // An empty path means no folder was made, so nothing may be removed.
    if (path.empty()) return;
    // With an error code remove_all reports trouble there, where a filesystem error thrown from a
    // destructor would end the test run.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string TempDir::file(const std::string& name) const { return path + "/" + name; }

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open shows here too, as the stream stays failed through the write.
    if (!out) ADD_FAILURE() << "writing " << path;
}

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void touch(const std::string& path) {
    // Append mode creates a missing file but keeps the contents of an existing one.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) ADD_FAILURE() << "creating " << path;
}

bool build_locale(const TempDir& folder, const std::string& source, const std::string& charmap,
                  const std::string& name) {
    // The folder's name and the locale's are the tests' own, with nothing the shell would expand.
    std::string command =
        "localedef -c -i " + source + " -f " + charmap + " '" + folder.file(name) + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == -1) return false;
    // localedef's exit status does not count; the compiled LC_CTYPE decides.
    return std::filesystem::exists(folder.file(name) + "/LC_CTYPE");
}

std::vector<std::string> as_normal_user() {
    if (geteuid() != 0) return {};
    // The closing "--" ends setpriv's options, so the program and its arguments can follow
    // directly.
    return {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
}
