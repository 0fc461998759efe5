// The real dial file calls on temporary files: what identifies a file and its
// kind, the open that never creates, reads and writes at an offset, and an
// open for reading that cannot write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "dial_file.h"
#include "test_files.h"

namespace {

TEST(DialFile, IdentifiesTheFileThePathNamesAndItsKind) {
    TempDir dir;
    std::string path = dir.file("d");
    write_file(path, Bytes(300, 'x'));
    int fd = DialFile::open(path.c_str(), DialFile::Access::read_write);
    ASSERT_GE(fd, 0);

    DialFile::Identity opened{};
    DialFile::Identity named{};
    ASSERT_EQ(DialFile::identify(fd, opened), 0);
    ASSERT_EQ(DialFile::identify_path(path.c_str(), named), 0);
    EXPECT_EQ(opened.device, named.device);
    EXPECT_EQ(opened.inode, named.inode);
    EXPECT_TRUE(opened.regular);
    EXPECT_TRUE(opened.write_permitted);
    EXPECT_EQ(opened.size, 300);

    // A file renamed over the path is another file; the open one stays what it was.
    std::string other = dir.file("e");
    write_file(other, Bytes(10, 'y'));
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    ASSERT_EQ(DialFile::identify_path(path.c_str(), named), 0);
    EXPECT_NE(named.inode, opened.inode);
    EXPECT_EQ(named.size, 10);
    EXPECT_EQ(DialFile::close(fd), 0);

    // A folder is not regular, a file without write permission bits not writable.
    ASSERT_EQ(DialFile::identify_path(dir.path.c_str(), named), 0);
    EXPECT_FALSE(named.regular);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(DialFile::identify_path(path.c_str(), named), 0);
    EXPECT_FALSE(named.write_permitted);
    EXPECT_EQ(DialFile::identify_path(dir.file("none").c_str(), named), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(DialFile, OpensOnlyWhatExistsAndReadsAndWritesAtAnOffset) {
    TempDir dir;
    EXPECT_EQ(DialFile::open(dir.file("none").c_str(), DialFile::Access::read_write), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_NE(access(dir.file("none").c_str(), F_OK), 0) << "the open created the file";

    std::string path = dir.file("d");
    write_file(path, Bytes{'a', 'b', 'c', 'd', 'e', 'f'});
    int fd = DialFile::open(path.c_str(), DialFile::Access::read_write);
    ASSERT_GE(fd, 0);
    unsigned char read[4] = {};
    EXPECT_EQ(DialFile::read_at(fd, read, sizeof read, 3), 3);  // the file ends after three
    EXPECT_EQ(std::string(read, read + 3), "def");
    EXPECT_EQ(DialFile::write_at(fd, "XY", 2, 1), 2);
    EXPECT_EQ(DialFile::sync(fd), 0);
    EXPECT_EQ(DialFile::close(fd), 0);
    EXPECT_EQ(read_file(path), (Bytes{'a', 'X', 'Y', 'd', 'e', 'f'}));

    // Read only: it reads, and no write goes through, whoever runs it.
    fd = DialFile::open(path.c_str(), DialFile::Access::read_only);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(DialFile::read_at(fd, read, 2, 0), 2);
    EXPECT_EQ(DialFile::write_at(fd, "Z", 1, 0), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(DialFile::close(fd), 0);
}

}  // namespace
