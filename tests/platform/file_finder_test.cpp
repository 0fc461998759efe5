// The real directory search, on a scratch folder of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_finder.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// Runs the test body in a fresh folder and goes back afterwards.
struct ScratchFolder {
    fs::path previous = fs::current_path();
    fs::path folder;
    ScratchFolder() {
        char name[] = "/tmp/ringwait-finder-XXXXXX";
        folder = mkdtemp(name);
        fs::current_path(folder);
    }
    ~ScratchFolder() {
        fs::current_path(previous);
        fs::remove_all(folder);
    }
    void make_file(const std::string& name) { std::ofstream(folder / name) << "; script\n"; }
};

std::vector<std::string> all_matches(const char* pattern, unsigned mask = all_attributes) {
    std::vector<std::string> names;
    FileFinder finder;
    for (int result = finder.first(pattern, mask); result == 0; result = finder.next())
        names.push_back(finder.name);
    return names;
}

TEST(FileFinder, OffersOnlyDosNamesWithTheExtensionInUpperCase) {
    ScratchFolder scratch;
    for (const char* name : {"LOGIN.ASP", "mail.asp", "News.Asp", "A.ASP", "12345678.ASP", "$(~)#.asp",
                             "123456789.ASP", "a.b.asp", ".asp", "login.aspx", "login.as", "LOGIN.CMD",
                             "caf\xc3\xa9.asp", "sp ace.asp", "dot.asp.", "README"})
        scratch.make_file(name);
    fs::create_directory(scratch.folder / "FOLDER.ASP");
    scratch.make_file(".hidden.asp");

    EXPECT_THAT(all_matches("*.ASP"), testing::UnorderedElementsAre("LOGIN.ASP", "MAIL.ASP", "NEWS.ASP", "A.ASP",
                                                                    "12345678.ASP", "$(~)#.ASP", "FOLDER.ASP"));
    EXPECT_THAT(all_matches("*.CMD"), testing::ElementsAre("LOGIN.CMD"));
}

// Directories, and links to them, are offered only when the mask admits
// them; files, links to files and dangling links always are.
TEST(FileFinder, TheMaskAdmitsDirectoriesOrNot) {
    ScratchFolder scratch;
    scratch.make_file("FILE.ASP");
    fs::create_directory(scratch.folder / "FOLDER.ASP");
    fs::create_directory_symlink(scratch.folder / "FOLDER.ASP", scratch.folder / "TOFOLDER.ASP");
    fs::create_symlink(scratch.folder / "FILE.ASP", scratch.folder / "TOFILE.ASP");
    fs::create_symlink(scratch.folder / "NONE", scratch.folder / "DANGLING.ASP");

    EXPECT_THAT(all_matches("*.ASP"), testing::UnorderedElementsAre("FILE.ASP", "FOLDER.ASP", "TOFOLDER.ASP",
                                                                    "TOFILE.ASP", "DANGLING.ASP"));
    for (unsigned mask : {0u, all_attributes & ~directory_attribute}) {
        SCOPED_TRACE(mask);
        EXPECT_THAT(all_matches("*.ASP", mask),
                    testing::UnorderedElementsAre("FILE.ASP", "TOFILE.ASP", "DANGLING.ASP"));
    }
    EXPECT_THAT(all_matches("*.ASP", directory_attribute),
                testing::UnorderedElementsAre("FILE.ASP", "FOLDER.ASP", "TOFOLDER.ASP", "TOFILE.ASP", "DANGLING.ASP"));
}

TEST(FileFinder, NoMatchEndsAtOnceAndOneMatchEndsAfterIt) {
    ScratchFolder scratch;
    FileFinder finder;
    EXPECT_NE(finder.first("*.ASP", all_attributes), 0);

    scratch.make_file("ONLY.ASP");
    ASSERT_EQ(finder.first("*.ASP", all_attributes), 0);
    EXPECT_STREQ(finder.name, "ONLY.ASP");
    EXPECT_NE(finder.next(), 0);
    // A new search starts over and sees the folder as it is now.
    scratch.make_file("SECOND.ASP");
    EXPECT_THAT(all_matches("*.ASP"), testing::UnorderedElementsAre("ONLY.ASP", "SECOND.ASP"));
}

// Names are checked and upper-cased by ASCII rules even in a process whose
// locale has other case rules: in Turkish, the capital of i is a dotted I
// (byte 0xDD in ISO-8859-9), and 0xFD, the dotless i, is a letter.
TEST(FileFinder, AsciiRulesInATurkishLocale) {
    TempDir locales;
    const char* const turkish = "tr_TR.ISO-8859-9";
    if (!build_locale(locales, "tr_TR", "ISO-8859-9", turkish)) GTEST_SKIP() << "no " << turkish << " here";
    setenv("LOCPATH", locales.path.c_str(), 1);
    ASSERT_NE(std::setlocale(LC_CTYPE, turkish), nullptr);
    ScratchFolder scratch;
    scratch.make_file("mail.asp");
    scratch.make_file("d\xfd" "al.asp");
    std::vector<std::string> names = all_matches("*.ASP");
    std::setlocale(LC_CTYPE, "C");
    unsetenv("LOCPATH");

    EXPECT_THAT(names, testing::ElementsAre("MAIL.ASP"));
}

}  // namespace
