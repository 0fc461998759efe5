// ringwait-slot as the calling script uses it: the real program on dial files
// of both releases made here, its output, its message and its exit status;
// and its assignments given to eval in sh, with every byte 1 to 255 in the
// texts and shell syntax among them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cp437.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

// Where a release keeps its entries and how it marks an empty one.
struct Release {
    const char* name;
    int header_size;
    int entry_size;
    int entry_count;
    int script_offset;
    char empty_fill;
};

constexpr Release release20{"2.0", 250, 74, 200, 52, ' '};
constexpr Release release11{"1.1", 150, 60, 100, 50, '.'};
constexpr int number_offset = 25;

// A dial file with every entry empty; the other bytes carry a pattern that
// includes 0, 10 and 13.
Bytes blank_file(const Release& release) {
    Bytes file(static_cast<std::size_t>(release.header_size + release.entry_count * release.entry_size), '\0');
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>((i * 7 + 3) % 256);
    for (int index = 0; index < release.entry_count; ++index)
        file.replace(static_cast<std::size_t>(release.header_size + index * release.entry_size), 24, 24,
                     release.empty_fill);
    return file;
}

// Puts the three texts of an entry in use, each ended by a zero byte.
void put_entry(Bytes& file, const Release& release, int index, std::string_view who, std::string_view number,
               std::string_view script) {
    std::size_t start = static_cast<std::size_t>(release.header_size + index * release.entry_size);
    auto put = [&](int offset, std::string_view text) {
        file.replace(start + static_cast<std::size_t>(offset), text.size(), text);
        file[start + static_cast<std::size_t>(offset) + text.size()] = '\0';
    };
    put(0, who);
    put(number_offset, number);
    put(release.script_offset, script);
}

// Entry 0, entry 4 and the last entry in use, the rest empty.
Bytes sample_file(const Release& release) {
    Bytes file = blank_file(release);
    put_entry(file, release, 0, std::string("Old Slot ") + release.name, "555-0100", "OLDSCRPT");
    put_entry(file, release, 4, "Bob Sample", "555-0144", "DIALUP");
    put_entry(file, release, release.entry_count - 1, "Far Away", "555-0199", "");
    return file;
}

// The sample with its dial slot empty.
Bytes empty_slot_file(const Release& release) {
    Bytes file = sample_file(release);
    file.replace(static_cast<std::size_t>(release.header_size), 24, 24, release.empty_fill);
    return file;
}

void write_file(const fs::path& path, const Bytes& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder, removed with everything in it.
struct Scratch {
    fs::path path;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "ringwait-slot-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Scratch() { fs::remove_all(path); }
};

// How a program run ended and what it wrote.
struct Outcome {
    int status = -1;  // the exit status; -1 when it did not exit
    std::string out;
    std::string err;
};

// Runs a program in the folder under the locale (C.UTF-8 unless told) and
// nothing else from the test's environment, and collects its output; one that
// takes more than ten seconds is killed.
Outcome run(const std::vector<std::string>& command, const fs::path& folder, const std::string& locale = "C.UTF-8") {
    std::string lang = "LANG=" + locale;
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        if (chdir(folder.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        char path[] = "PATH=/usr/bin:/bin";
        char* envp[] = {lang.data(), path, nullptr};
        execve(argv[0], argv.data(), envp);
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    Outcome result;
    pollfd fds[] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[] = {&result.out, &result.err};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int open_pipes = 2;
    while (open_pipes > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    if (open_pipes > 0) kill(child, SIGKILL);
    for (const pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && open_pipes == 0) result.status = WEXITSTATUS(status);
    return result;
}

// ringwait-slot with these arguments.
Outcome run_slot(std::vector<std::string> arguments, const fs::path& folder, const std::string& locale = "C.UTF-8") {
    arguments.insert(arguments.begin(), RINGWAIT_SLOT_PATH);
    return run(arguments, folder, locale);
}

// The assignments ringwait-slot prints for an entry of plain ASCII texts.
std::string assignments(const std::string& who, const std::string& number, const std::string& script) {
    return "who='" + who + "'\nnumber='" + number + "'\nscript='" + script + "'\n";
}

// The glyph text of some bytes.
std::string glyphs(std::string_view bytes) {
    std::string text;
    for (char c : bytes) text += cp437_glyph(static_cast<unsigned char>(c));
    return text;
}

struct SlotCase {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;  // without "ringwait-slot: " and the line end
};

TEST(Slot, PrintsRefusesAndEndsWithItsStatus) {
    Scratch scratch;
    const fs::path& dir = scratch.path;
    Bytes r20 = sample_file(release20);
    Bytes r11 = sample_file(release11);
    write_file(dir / "r20.dir", r20);
    write_file(dir / "r11.dir", r11);
    write_file(dir / "r20-empty-slot.dir", empty_slot_file(release20));
    write_file(dir / "r11-empty-slot.dir", empty_slot_file(release11));
    write_file(dir / "blank.dir", blank_file(release20));
    write_file(dir / "r11-longest.dir", r11 + Bytes(15049 - r11.size(), 'x'));  // still Release 1.1
    write_file(dir / "r11-padded.dir", r11 + Bytes(15050 - r11.size(), 'x'));   // as long as Release 2.0
    write_file(dir / "short.dir", r11.substr(0, r11.size() - 1));
    fs::create_directory(dir / "folder.dir");
    mkfifo((dir / "fifo.dir").c_str(), 0644);

    std::string slot20 = assignments("Old Slot 2.0", "555-0100", "OLDSCRPT");
    std::string slot11 = assignments("Old Slot 1.1", "555-0100", "OLDSCRPT");
    std::string bob = assignments("Bob Sample", "555-0144", "DIALUP");
    std::string far = assignments("Far Away", "555-0199", "");
    const SlotCase cases[] = {
        {"2.0 slot in use", {"r20.dir"}, 0, slot20, ""},
        {"1.1 slot in use", {"r11.dir"}, 0, slot11, ""},
        {"2.0 slot empty", {"r20-empty-slot.dir"}, 1, "", "the dial slot of 'r20-empty-slot.dir' is empty."},
        {"1.1 slot empty", {"r11-empty-slot.dir"}, 1, "", "the dial slot of 'r11-empty-slot.dir' is empty."},
        {"2.0 entry 4", {"--entry", "4", "r20.dir"}, 0, bob, ""},
        {"1.1 entry 4", {"--entry=4", "r11.dir"}, 0, bob, ""},
        {"2.0 last entry, never offered", {"--entry", "199", "r20.dir"}, 0, far, ""},
        {"1.1 last entry, never offered", {"--entry", "99", "r11.dir"}, 0, far, ""},
        {"2.0 entry empty", {"--entry", "2", "r20.dir"}, 1, "", "entry 2 of 'r20.dir' is empty."},
        {"1.1 entry empty", {"r11.dir", "--entry", "98"}, 1, "", "entry 98 of 'r11.dir' is empty."},
        {"2.0 entry past the last", {"--entry", "200", "r20.dir"}, 2, "",
         "'r20.dir' is a Release 2.0 dial file, with entries 0 to 199; there is no entry 200."},
        {"1.1 entry past the last", {"--entry", "100", "r11.dir"}, 2, "",
         "'r11.dir' is a Release 1.1 dial file, with entries 0 to 99; there is no entry 100."},
        {"2.0 list", {"--list", "r20.dir"}, 0,
         "0\tOld Slot 2.0\t555-0100\tOLDSCRPT\n4\tBob Sample\t555-0144\tDIALUP\n199\tFar Away\t555-0199\t\n", ""},
        {"1.1 list", {"--list", "r11.dir"}, 0,
         "0\tOld Slot 1.1\t555-0100\tOLDSCRPT\n4\tBob Sample\t555-0144\tDIALUP\n99\tFar Away\t555-0199\t\n", ""},
        {"list with nothing in use", {"--list", "blank.dir"}, 1, "", "no entry of 'blank.dir' is in use."},
        {"1.1 up to one byte short of 2.0", {"r11-longest.dir"}, 0, slot11, ""},
        {"2.0 forced", {"--release", "2.0", "r20.dir"}, 0, slot20, ""},
        {"1.1 forced on a file of 2.0 size", {"--release", "1.1", "r11-padded.dir"}, 0, slot11, ""},
        {"2.0 forced on a 1.1 file", {"--release", "2.0", "r11.dir"}, 2, "",
         "'r11.dir' is too short for a Release 2.0 dial file: 6150 bytes, it needs 15050."},
        {"short file", {"short.dir"}, 2, "",
         "'short.dir' is too short for a dial file: 6149 bytes, a Release 1.1 dial file has 6150."},
        {"directory", {"folder.dir"}, 2, "", "'folder.dir' is not a regular file."},
        {"FIFO, never opened", {"fifo.dir"}, 2, "", "'fifo.dir' is not a regular file."},
        {"missing file", {"missing.dir"}, 2, "", "cannot open 'missing.dir': No such file or directory."},
        {"a UTF-8 path as typed", {"Caf\xc3\xa9.dir"}, 2, "",
         "cannot open 'Caf\xc3\xa9.dir': No such file or directory."},
        {"control bytes of a path escaped", {"bad\x1b[2J\n.dir"}, 2, "",
         R"(cannot open 'bad'$'\033''[2J'$'\n''.dir': No such file or directory.)"},
        {"a C1 control of a path escaped", {"x\xc2\x9b" "2J.dir"}, 2, "",
         R"(cannot open 'x'$'\302\233''2J.dir': No such file or directory.)"},
        {"no file", {}, 2, "", "no dial file given (see 'ringwait-slot --help')."},
        {"two files", {"r20.dir", "r11.dir"}, 2, "", "give one dial file only (see 'ringwait-slot --help')."},
        {"unknown option", {"--bogus", "r20.dir"}, 2, "", "unknown option '--bogus' (see 'ringwait-slot --help')."},
        {"unknown short option", {"-x.dir"}, 2, "", "unknown option '-x' (see 'ringwait-slot --help')."},
        {"unknown short option after the file", {"r20.dir", "-q"}, 2, "",
         "unknown option '-q' (see 'ringwait-slot --help')."},
        {"entry not a number", {"--entry", "x", "r20.dir"}, 2, "",
         "--entry takes an entry number from 0, not 'x' (see 'ringwait-slot --help')."},
        {"entry negative", {"--entry", "-1", "r20.dir"}, 2, "",
         "--entry takes an entry number from 0, not '-1' (see 'ringwait-slot --help')."},
        {"entry with trailing junk", {"--entry", "3abc", "r20.dir"}, 2, "",
         "--entry takes an entry number from 0, not '3abc' (see 'ringwait-slot --help')."},
        {"entry without a value", {"r20.dir", "--entry"}, 2, "", "--entry needs a value (see 'ringwait-slot --help')."},
        {"unknown release", {"--release", "3.0", "r20.dir"}, 2, "",
         "--release takes 2.0 or 1.1, not '3.0' (see 'ringwait-slot --help')."},
        {"control bytes of an argument escaped", {"--release", "\x1b[2J", "r20.dir"}, 2, "",
         R"(--release takes 2.0 or 1.1, not ''$'\033''[2J' (see 'ringwait-slot --help').)"},
        {"entry and list", {"--entry", "1", "--list", "r20.dir"}, 2, "",
         "--entry and --list cannot be used together (see 'ringwait-slot --help')."},
        {"program of a 2.0 file", {"--program", "r20.dir"}, 0, "ringwait20\n", ""},
        {"program of a 1.1 file", {"r11.dir", "--program"}, 0, "ringwait11\n", ""},
        {"program of a 1.1 file one byte short of 2.0", {"--program", "r11-longest.dir"}, 0, "ringwait11\n", ""},
        {"program of a file of 2.0 size", {"--program", "r11-padded.dir"}, 0, "ringwait20\n", ""},
        {"program of a file with its slot empty", {"--program", "r11-empty-slot.dir"}, 0, "ringwait11\n", ""},
        {"program of a file with no entry in use", {"--program", "blank.dir"}, 0, "ringwait20\n", ""},
        {"program of a short file", {"--program", "short.dir"}, 2, "",
         "'short.dir' is too short for a dial file: 6149 bytes, a Release 1.1 dial file has 6150."},
        {"program of a FIFO, never opened", {"--program", "fifo.dir"}, 2, "", "'fifo.dir' is not a regular file."},
        {"program of a missing file", {"--program", "missing.dir"}, 2, "",
         "cannot open 'missing.dir': No such file or directory."},
        {"program without a file", {"--program"}, 2, "", "no dial file given (see 'ringwait-slot --help')."},
        {"program and list", {"--program", "--list", "r20.dir"}, 2, "",
         "--program and --list cannot be used together (see 'ringwait-slot --help')."},
        {"entry and program", {"--entry", "4", "--program", "r20.dir"}, 2, "",
         "--entry and --program cannot be used together (see 'ringwait-slot --help')."},
        {"release and program", {"--release", "1.1", "--program", "r20.dir"}, 2, "",
         "--release and --program cannot be used together (see 'ringwait-slot --help')."},
        {"program and release", {"--program", "--release=2.0", "r20.dir"}, 2, "",
         "--program and --release cannot be used together (see 'ringwait-slot --help')."},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome result = run_slot(c.arguments, dir);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err.empty() ? "" : "ringwait-slot: " + c.err + "\n");
    }
    EXPECT_EQ(read_file(dir / "r20.dir"), r20);
    EXPECT_EQ(read_file(dir / "r11.dir"), r11);
}

// The file is only ever read: one the user may only read is printed, one the
// user may not read is refused; run with a normal user's rights, so that the
// modes count where the tests run as root too.
TEST(Slot, ReadsWhatTheUserMayReadAndNoMore) {
    Scratch scratch;
    const fs::path& dir = scratch.path;
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    Bytes r20 = sample_file(release20);
    write_file(dir / "read-only.dir", r20);
    ASSERT_EQ(chmod((dir / "read-only.dir").c_str(), 0444), 0);
    write_file(dir / "unreadable.dir", r20);
    ASSERT_EQ(chmod((dir / "unreadable.dir").c_str(), 0200), 0);

    const SlotCase cases[] = {
        {"read-only file", {"read-only.dir"}, 0, assignments("Old Slot 2.0", "555-0100", "OLDSCRPT"), ""},
        {"program of a read-only file", {"--program", "read-only.dir"}, 0, "ringwait20\n", ""},
        {"unreadable file", {"unreadable.dir"}, 2, "", "cannot open 'unreadable.dir': Permission denied."},
        {"program of an unreadable file", {"--program", "unreadable.dir"}, 2, "",
         "cannot open 'unreadable.dir': Permission denied."},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> command = as_normal_user();
        command.push_back(RINGWAIT_SLOT_PATH);
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        Outcome result = run(command, dir);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err.empty() ? "" : "ringwait-slot: " + c.err + "\n");
    }
    EXPECT_EQ(read_file(dir / "read-only.dir"), r20);
}

// Control bytes in the texts come out as glyphs, so tabs and line breaks of
// the file can never split a line of the list or an assignment.
TEST(Slot, ControlBytesOfTheTextsAreGlyphs) {
    Scratch scratch;
    Bytes file = sample_file(release20);
    put_entry(file, release20, 0, "Tab\there\nCR\r", "555\x1b[31m", "\x7f\x01");
    write_file(scratch.path / "phone.dir", file);

    Outcome slot = run_slot({"phone.dir"}, scratch.path);
    EXPECT_EQ(slot.status, 0);
    EXPECT_EQ(slot.out, assignments("Tab\u25cbhere\u25d9CR\u266a", "555\u2190[31m", "\u2302\u263a"));
    Outcome list = run_slot({"--list", "phone.dir"}, scratch.path);
    EXPECT_EQ(list.out.substr(0, list.out.find('\n') + 1), "0\tTab\u25cbhere\u25d9CR\u266a\t555\u2190[31m\t\u2302\u263a\n");
}

// In a locale that is not UTF-8 each byte is one byte of that set, as the
// programs show it: the plain letter for an accented one, a printable
// stand-in for a control byte, never a byte above ASCII in plain C.
TEST(Slot, OneBytePerCharacterInALocaleThatIsNotUtf8) {
    Scratch scratch;
    Bytes file = sample_file(release20);
    put_entry(file, release20, 0, "Caf\x82 \xcd\x01", "555\x1b[31m", "");
    write_file(scratch.path / "phone.dir", file);

    Outcome slot = run_slot({"phone.dir"}, scratch.path, "C");
    EXPECT_EQ(slot.status, 0);
    EXPECT_EQ(slot.out, assignments("Cafe =o", "555<[31m", ""));
    for (unsigned char byte : slot.out) {
        EXPECT_LT(byte, 0x80);
        EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7f)) << "byte " << int{byte};
    }
}

// True when the message, up to its line end, sends the terminal no control
// code: no C0 byte, DEL or C1 control, as a byte or as a UTF-8 character.
bool free_of_controls(std::string_view message) {
    if (message.empty() || message.back() != '\n') return false;
    message.remove_suffix(1);
    for (std::size_t i = 0; i < message.size(); ++i) {
        auto byte = static_cast<unsigned char>(message[i]);
        auto next = i + 1 < message.size() ? static_cast<unsigned char>(message[i + 1]) : 0;
        bool c1 = (byte >= 0x80 && byte <= 0x9f) || (byte == 0xc2 && next >= 0x80 && next <= 0x9f);
        if (byte < 0x20 || byte == 0x7f || c1) return false;
    }
    return true;
}

// No message has a control code for the terminal that shows it, in either
// locale, whatever bytes 1 to 255 a path or an argument holds.
TEST(Slot, MessagesSendNoControlCodeForAnyByteOfAPathOrArgument) {
    Scratch scratch;
    write_file(scratch.path / "r20.dir", sample_file(release20));
    std::string every_byte;
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '/') every_byte += static_cast<char>(byte);
    const std::vector<std::string> cases[] = {
        {every_byte},
        {"--release", every_byte, "r20.dir"},
        {"--entry", every_byte, "r20.dir"},
        {"--" + every_byte},
        {"-\x9b\x80"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE("case " + std::to_string(&arguments - cases));
        for (const char* locale : {"C.UTF-8", "C"}) {
            Outcome result = run_slot(arguments, scratch.path, locale);
            EXPECT_EQ(result.status, 2);
            EXPECT_TRUE(free_of_controls(result.err)) << locale << ": " << result.err;
        }
    }
}

// Output that cannot be written ends with status 2 and says so, whatever was
// asked for, so a script that evals it never goes on with names unset.
TEST(Slot, OutputThatCannotBeWrittenEndsWithStatusTwo) {
    Scratch scratch;
    write_file(scratch.path / "r20.dir", sample_file(release20));
    const std::vector<std::string> cases[] = {
        {"r20.dir"}, {"--entry", "4", "r20.dir"}, {"--list", "r20.dir"}, {"--program", "r20.dir"},
        {"--help"},  {"--version"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.front());
        std::vector<std::string> command{"/bin/sh", "-c", "exec \"$@\" >/dev/full", "sh", RINGWAIT_SLOT_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Outcome result = run(command, scratch.path);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "ringwait-slot: cannot write the output: No space left on device.\n");
    }
}

TEST(Slot, HelpAndVersion) {
    Scratch scratch;
    Outcome help = run_slot({"--help"}, scratch.path);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: ringwait-slot [--release 2.0|1.1] [--entry N | --list] FILE\n", 0), 0u)
        << help.out;
    EXPECT_EQ(help.err, "");
    Outcome version = run_slot({"--version"}, scratch.path);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "ringwait-slot " RINGWAIT_VERSION "\n");
}

// The shell line the help recommends sets the names from a file it can read,
// and fails with ringwait-slot's status, setting nothing, when it cannot: a
// script that tests it never goes on with the names unset.
TEST(Slot, HelpShowsAShellLineThatFailsWhenNothingIsPrinted) {
    Scratch scratch;
    write_file(scratch.path / "r20.dir", sample_file(release20));
    std::string help = run_slot({"--help"}, scratch.path).out;
    std::size_t at = help.find("\n    ");
    ASSERT_NE(at, std::string::npos) << help;
    std::string line = help.substr(at + 5, help.find('\n', at + 1) - at - 5);
    const std::string command = "ringwait-slot FILE";
    ASSERT_NE(line.find(command), std::string::npos) << line;
    line.replace(line.find(command), command.size(), "\"$1\" \"$2\"");
    const std::string script = "who=unset; " + line + "; echo \"$? $who\"";

    struct {
        const char* file;
        const char* out;
    } cases[] = {{"r20.dir", "0 Old Slot 2.0\n"}, {"missing.dir", "2 unset\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(run({"/bin/sh", "-c", script, "sh", RINGWAIT_SLOT_PATH, c.file}, scratch.path).out, c.out);
    }
}

// The texts of entry 0 when it holds these 74 bytes and no zero byte: who runs
// to the end of the entry, number and script from their offsets to it.
struct SlotTexts {
    std::string who, number, script;
};
SlotTexts texts_of_unended_slot(const std::string& bytes) {
    return {bytes, bytes.substr(number_offset), bytes.substr(static_cast<std::size_t>(release20.script_offset))};
}

// eval "$(ringwait-slot FILE)" in sh gives back exactly the glyph text of each
// field, whatever bytes the file holds, and runs nothing of them.
TEST(Quoting, EveryByteComesBackThroughEvalAndNoCommandRuns) {
    Scratch scratch;
    std::vector<SlotTexts> slots;
    std::set<unsigned char> covered;
    // Four slots of 74 bytes without a zero byte hold every byte 1 to 255.
    for (int part = 0; part < 4; ++part) {
        std::string bytes;
        for (int i = 0; i < release20.entry_size; ++i) {
            auto byte = static_cast<unsigned char>(1 + (part * release20.entry_size + i) % 255);
            bytes += static_cast<char>(byte);
            covered.insert(byte);
        }
        slots.push_back(texts_of_unended_slot(bytes));
    }
    ASSERT_EQ(covered.size(), 255u);
    // Shell syntax that would run a command if it were not quoted.
    slots.push_back({"'$(touch ran)'", "`touch ran`;touch ran", "'\\'';touch ran;'"});
    slots.push_back({"\ntouch ran\n", "\"$(touch ran)\"", "${x:=$(touch ran)}"});
    slots.push_back({"'", "''", "\\'"});

    const std::string script = "eval \"$(\"$1\" \"$2\")\"; printf '%s\\n' \"$who\" \"$number\" \"$script\"";
    for (std::size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        const SlotTexts& slot = slots[i];
        Bytes file = blank_file(release20);
        if (i < 4) {
            file.replace(static_cast<std::size_t>(release20.header_size), slot.who.size(), slot.who);
        } else {
            put_entry(file, release20, 0, slot.who, slot.number, slot.script);
        }
        write_file(scratch.path / "phone.dir", file);

        Outcome result = run({"/bin/sh", "-c", script, "sh", RINGWAIT_SLOT_PATH, "phone.dir"}, scratch.path);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, glyphs(slot.who) + "\n" + glyphs(slot.number) + "\n" + glyphs(slot.script) + "\n");
    }
    EXPECT_FALSE(fs::exists(scratch.path / "ran"));
}

}  // namespace
