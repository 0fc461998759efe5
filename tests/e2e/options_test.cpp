// --help and --version of both programs, in a real terminal: answered on
// standard output without a byte to the terminal beyond the text, and only
// for these exact words as the first argument.
#include <cstdlib>
#include <sstream>
#include <string>

#include "dial_fixture.h"
#include "editions.h"
#include "pty_harness.h"

namespace {

// The program's name, the last part of its path.
std::string program_name(const Edition& edition) {
    std::string path = edition.program;
    return path.substr(path.rfind('/') + 1);
}

// Runs the program with the arguments in a folder of its own until it ends.
struct EndedSession {
    TempDir dir;
    PtySession session;
    EndedSession(const Edition& edition, std::vector<std::string> arguments)
        : session(program_launch(edition.program, std::move(arguments), dir.path)) {
        EXPECT_TRUE(wait_exit(session));
    }
};

TEST(Options, HelpAndVersionPrintPlainTextAndExitZero) {
    for (const Edition* edition : {&edition20, &edition11}) {
        const std::string name = program_name(*edition);
        SCOPED_TRACE(name);
        for (std::vector<std::string> arguments : {std::vector<std::string>{"--help"}, {"--help", "a.dir"}}) {
            EndedSession run(*edition, arguments);
            EXPECT_TRUE(exited_with(run.session, 0));
            const std::string& text = run.session.output;
            // Nothing but the text reached the terminal: no mode, colour or screen sequence.
            EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
            EXPECT_TRUE(terminal_given_back(run.session));
            EXPECT_EQ(text.rfind("Usage: " + name + " DIAL-FILE\r\n", 0), 0u) << text;
            for (const std::string& part :
                 {std::string("Release ") + edition->release, std::string("*.") + edition->script_tag,
                  std::string("0 call now"), std::string("4 give up"), std::string("the input ended"),
                  "man " + name})
                EXPECT_NE(text.find(part), std::string::npos) << part << " is missing from\n" << text;
            std::istringstream lines(text);
            // Each line fits an 80-column terminal; the terminal adds its carriage return.
            for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 81u) << line;
        }
        EndedSession version(*edition, {"--version"});
        EXPECT_TRUE(exited_with(version.session, 0));
        EXPECT_EQ(version.session.output, name + " " RINGWAIT_VERSION "\r\n");
    }
}

// Any other first argument is the path of the dial file, and a file named
// like an option is reached through ./.
TEST(Options, OnlyTheExactWordsAreOptions) {
    for (const char* path : {"-h", "--hel", "--HELP", "--help=", "--versions", "-", "--"}) {
        SCOPED_TRACE(path);
        EndedSession run(edition20, {path});
        expect_refused(ended_run(run.session),
                       std::string("Input PROCOMM dial file '") + path + "' does not exist.");
    }
    EndedSession second(edition20, {"a.dir", "--help"});
    expect_refused(ended_run(second.session), "Input PROCOMM dial file 'a.dir' does not exist.");

    TempDir dir;
    write_file(dir.file("--help"), sample_directory(release20));
    PtySession session(program_launch(edition20.program, {"./--help"}, dir.path));
    EXPECT_TRUE(wait_row_contains(session, 4, "Dial? [yn] WHO='Ada Example'"));
    EXPECT_TRUE(escape_gives_up(session));
}

// A help that cannot be written is no success.
TEST(Options, HelpThatCannotBeWrittenEndsWithStatus4) {
    for (const Edition* edition : {&edition20, &edition11}) {
        std::string command = std::string("'") + edition->program + "' --help >/dev/full";
        int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << edition->program << ": " << status;
    }
}

}  // namespace
