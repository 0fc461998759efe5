// The programs as installed: from a scratch prefix or an unpacked package,
// named by RINGWAIT_INSTALLED (the prefix that holds bin/ and share/). Each
// runs on a copy of its installed sample in a real terminal. The packaging
// check (scripts/check-package) sets the variable and runs them; without it
// they are skipped.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "dial_fixture.h"
#include "pty_harness.h"

namespace {

// The install prefix under test, or empty when none is named.
std::string installed_prefix() {
    const char* prefix = std::getenv("RINGWAIT_INSTALLED");
    return prefix != nullptr ? prefix : "";
}

// Why a run without an install prefix skips these, and where they do run.
constexpr const char* skipped = "RINGWAIT_INSTALLED names no install prefix: scripts/check-package runs this";

std::string installed_sample(const std::string& prefix, const std::string& name) {
    return prefix + "/share/doc/ringwait/examples/" + name;
}

struct InstalledProgram {
    const char* program;
    const char* sample;
};

// ESC at the Dial line of the first entry in use gives status 4, and the copy
// of the sample stays byte for byte as installed.
TEST(Installed, EachProgramGivesUpAtTheDialLineAndLeavesItsSampleAsItWas) {
    std::string prefix = installed_prefix();
    if (prefix.empty()) GTEST_SKIP() << skipped;
    for (const InstalledProgram& installed : {InstalledProgram{"ringwait20", "sample-r20.dir"},
                                              InstalledProgram{"ringwait11", "sample-r11.dir"}}) {
        SCOPED_TRACE(installed.program);
        Bytes sample = read_file(installed_sample(prefix, installed.sample));
        ASSERT_FALSE(sample.empty());
        TempDir dir;
        write_file(dir.file(installed.sample), sample);
        PtySession session(program_launch(prefix + "/bin/" + installed.program, {installed.sample}, dir.path));

        ASSERT_TRUE(wait_row_contains(session, 4, "Dial? [yn] WHO='Harbour Lights BBS' @(1-555-0142)"));
        ASSERT_TRUE(escape_gives_up(session));
        EXPECT_EQ(read_file(dir.file(installed.sample)), sample);
    }
}

// The installed ringwait-slot reads the dial slot of the installed sample.
TEST(Installed, SlotPrintsTheDialSlotOfTheSample) {
    std::string prefix = installed_prefix();
    if (prefix.empty()) GTEST_SKIP() << skipped;
    TempDir dir;
    PtySession session(
        program_launch(prefix + "/bin/ringwait-slot", {installed_sample(prefix, "sample-r20.dir")}, dir.path));
    ASSERT_TRUE(wait_exit(session));
    EXPECT_TRUE(exited_with(session, 0));
    EXPECT_EQ(trimmed_row(session.screen, 1), "who='Old Dial Slot'");
    EXPECT_EQ(trimmed_row(session.screen, 2), "number='555-0100'");
    EXPECT_EQ(trimmed_row(session.screen, 3), "script='OLDSCRPT'");
    EXPECT_EQ(trimmed_row(session.screen, 4), "");
}

// The calling script installed beside the programs runs the installed
// ringwait20 from the folder of the dial file it is given; ESC at the Dial
// line means no call, status 4.
// The terminal itself stands in for the modem's device, which is never opened
// for more than a look at it when no call is made.
TEST(Installed, CallingScriptRunsTheInstalledProgram) {
    std::string prefix = installed_prefix();
    if (prefix.empty()) GTEST_SKIP() << skipped;
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("boards").c_str(), 0755), 0);
    write_file(dir.file("boards/sample-r20.dir"), read_file(installed_sample(prefix, "sample-r20.dir")));
    PtyLaunch launch = program_launch(prefix + "/bin/ringwait-call",
                                      {"boards/sample-r20.dir", "/dev/tty"}, dir.path);
    launch.environment = {"PATH=" + prefix + "/bin:/usr/bin:/bin", "HOME=" + dir.path};
    PtySession session(launch);

    ASSERT_TRUE(wait_row_contains(session, 4, "Dial? [yn] WHO='Harbour Lights BBS' @(1-555-0142)"));
    ASSERT_TRUE(escape_gives_up(session));
    EXPECT_TRUE(wait_row_contains(session, 7, "ringwait-call: no call made: ringwait20 gave up (status 4)", 0));
}

}  // namespace
