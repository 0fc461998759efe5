// Fuzzes a whole run of either edition against the model (model.h). The input
// picks the edition, what the command line names, the dial file's size and
// bytes, the directory's names, the clock and its steps, failures of the file
// calls and the keys. The run must end with exactly the model's status, leave
// every byte of the file as the model says, take exactly its keys, show its
// Dial line at each key of the entry choice, and search for the edition's
// script files only when the model does.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "dial_directory.h"
#include "driver.h"
#include "model.h"
#include "screen.h"
#include "fakes.h"
#include "scratch.h"
#include "stand_ins.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "run_fuzz: %s\n", what);
    std::abort();
}

// The scratch folder of this process's runs.
const std::string& scratch() { return scratch_folder("run-fuzz"); }

// Puts a folder and a FIFO in the scratch folder once, for the paths that must be refused.
void make_scratch() {
    static const bool made = [] {
        mkdir((scratch() + "/folder").c_str(), 0700);
        mkfifo((scratch() + "/fifo").c_str(), 0600);
        return true;
    }();
    (void)made;
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes, mode_t mode) {
    unlink(path.c_str());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot create the scratch file");
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        fail("cannot write the scratch file");
    fchmod(fd, mode);
    close(fd);
}

std::vector<unsigned char> read_file(const std::string& path) {
    std::vector<unsigned char> bytes;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot read the scratch file back");
    unsigned char block[4096];
    ssize_t n = 0;
    while ((n = read(fd, block, sizeof block)) > 0) bytes.insert(bytes.end(), block, block + n);
    close(fd);
    return bytes;
}

// The dial file: a size and a base filling picked by the input, then a few
// stretches of input bytes laid over entries (or anywhere).
std::vector<unsigned char> make_dial_file(FuzzedDataProvider& input, const EditionFacts& e) {
    std::size_t size = e.file_size;
    switch (input.ConsumeIntegralInRange<int>(0, 5)) {
    case 0: break;
    case 1: size += input.ConsumeIntegralInRange<std::size_t>(1, 600); break;
    case 2: size = input.ConsumeIntegralInRange<std::size_t>(0, e.file_size - 1); break;
    case 3: size = facts_r20.file_size + input.ConsumeIntegralInRange<std::size_t>(0, 2) - 1; break;
    case 4: size = facts_r11.file_size + input.ConsumeIntegralInRange<std::size_t>(0, 2) - 1; break;
    default: size = input.ConsumeIntegralInRange<std::size_t>(0, 16000); break;
    }
    std::vector<unsigned char> bytes(size, 0);
    int filling = input.ConsumeIntegralInRange<int>(0, 3);
    std::minstd_rand random(input.ConsumeIntegral<std::uint32_t>());
    for (std::size_t i = 0; i < size; ++i) {
        bool empty_who = i >= e.header && (i - e.header) % e.entry < 24;
        switch (filling) {
        case 0: bytes[i] = empty_who ? e.empty_byte : 0; break;                       // an empty directory
        case 1: bytes[i] = empty_who ? (e.empty_byte == ' ' ? '.' : ' ') : 0; break;  // the other edition's
        case 2: bytes[i] = static_cast<unsigned char>(random()); break;
        default: bytes[i] = static_cast<unsigned char>("\n\r\x1a\0 .A"[random() % 7]); break;
        }
    }
    int stretches = input.ConsumeIntegralInRange<int>(0, 6);
    for (int s = 0; s < stretches && size > 0; ++s) {
        std::size_t at = input.ConsumeBool()
                             ? e.header + input.ConsumeIntegralInRange<std::size_t>(0, 99) * e.entry
                             : input.ConsumeIntegralInRange<std::size_t>(0, size - 1);
        std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, e.entry);
        std::vector<unsigned char> stretch = input.ConsumeBytes<unsigned char>(length);
        for (std::size_t i = 0; i < stretch.size() && at + i < size; ++i) bytes[at + i] = stretch[i];
    }
    return bytes;
}

// A directory name: a base from the input and an extension from a short list.
std::string make_name(FuzzedDataProvider& input) {
    static const char* const extensions[] = {".ASP", ".CMD", ".asp", ".cmd", ".Asp", ".TXT", "", ".AS"};
    std::string name;
    for (char c : input.ConsumeRandomLengthString(12))
        if (c != '\0') name += c;
    return name + extensions[input.ConsumeIntegralInRange<int>(0, 7)];
}

// The keys: one code per input byte, where 255 followed by n stands for n
// waits in which no key comes (n of 0 is the code 255 itself).
std::vector<int> make_keys(const std::vector<unsigned char>& bytes) {
    std::vector<int> codes;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != 255 || i + 1 == bytes.size()) {
            codes.push_back(bytes[i]);
            continue;
        }
        unsigned waits = bytes[++i];
        if (waits == 0) codes.push_back(255);
        for (unsigned w = 0; w < waits; ++w) codes.push_back(model_wait);
    }
    return codes;
}

std::int64_t epoch_seconds(const int (&clock)[6]) {
    std::tm t{};
    t.tm_year = clock[0] - 1900;
    t.tm_mon = clock[1] - 1;
    t.tm_mday = clock[2];
    t.tm_hour = clock[3];
    t.tm_min = clock[4];
    t.tm_sec = clock[5];
    return static_cast<std::int64_t>(timegm(&t));
}

// Hands the plans to the stand-in of the file calls.
void plan_file_calls(const std::vector<FilePlan>& plans) {
    fake_file_reset();
    for (const FilePlan& plan : plans) {
        auto call = static_cast<FileCall>(static_cast<int>(plan.step));
        if (plan.error != 0)
            fake_file_fail(call, plan.nth, plan.error);
        else
            fake_file_short(call, plan.nth, plan.most);
    }
}

// The row of the screen model as bytes.
std::string row_bytes(int row) {
    std::string text;
    for (int column = 1; column <= screen_columns; ++column)
        text += static_cast<char>(Screen::cells().cells[row - 1][column - 1].byte);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    RunScenario s;
    s.edition = input.ConsumeBool() ? &facts_r11 : &facts_r20;
    int path_choice = input.ConsumeIntegralInRange<int>(0, 15);
    s.path = path_choice < 10 ? PathKind::dial_file : static_cast<PathKind>(path_choice - 9);
    s.file = make_dial_file(input, *s.edition);
    int name_count = input.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < name_count; ++i) s.names.push_back(make_name(input));
    // One at a time: the order of a call's arguments is not fixed, the order of the input is.
    int clock[6];
    const int lowest[6] = {1980, 1, 1, 0, 0, 0};
    const int highest[6] = {2099, 12, 28, 23, 59, 59};
    for (int i = 0; i < 6; ++i) clock[i] = input.ConsumeIntegralInRange<int>(lowest[i], highest[i]);
    s.clock_start = epoch_seconds(clock);
    int step_count = input.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < step_count; ++i) s.steps.push_back(input.ConsumeIntegralInRange<long>(-90000, 90000));
    int plan_count = input.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < plan_count; ++i) {
        static const int errors[] = {0, EINTR, EIO, ENOSPC};
        FilePlan plan{};
        plan.step = static_cast<FileStep>(input.ConsumeIntegralInRange<int>(0, file_step_kinds - 1));
        plan.nth = input.ConsumeIntegralInRange<int>(1, 3);
        plan.error = errors[input.ConsumeIntegralInRange<int>(0, 3)];
        plan.most = input.ConsumeIntegralInRange<std::size_t>(1, s.edition->file_size);
        s.plans.push_back(plan);
    }
    s.keys = make_keys(input.ConsumeRemainingBytes<unsigned char>());
    const RunPrediction p = predict_run(s);

    make_scratch();
    const std::string file_path = scratch() + "/dial.dir";
    write_file(file_path, s.file, s.path == PathKind::read_only ? 0444 : 0600);
    std::string argument;
    switch (s.path) {
    case PathKind::dial_file:
    case PathKind::read_only: argument = file_path; break;
    case PathKind::missing: argument = scratch() + "/missing.dir"; break;
    case PathKind::folder: argument = scratch() + "/folder"; break;
    case PathKind::fifo: argument = scratch() + "/fifo"; break;
    default: break;
    }
    char program[] = "ringwait";
    char* argv[] = {program, argument.data(), nullptr};
    int argc = s.path == PathKind::none ? 1 : 2;

    Screen::reset();
    plan_file_calls(s.plans);
    stand_ins_set(s.keys, s.clock_start, s.steps, s.names, [&p](long read) {
        if (read < static_cast<long>(p.dial_lines.size()) && row_bytes(4) != p.dial_lines[static_cast<std::size_t>(read)])
            fail("row 4 is not the Dial line of the entry offered");
    });
    int status = -1;
    try {
        run_driver(argc, argv, s.edition == &facts_r20 ? layout_r20 : layout_r11);
    } catch (const RunEnded& ended) {
        status = ended.status;
    } catch (const RunLost&) {
        fail("the run kept waiting without taking a key");
    }
    if (status != p.status) fail(status == 0 ? "status 0 where the run must fail" : "the wrong exit status");
    if (stand_in_key_reads() != p.key_reads) fail("the run took more or fewer keys than it must");
    if (p.searched) {
        std::string pattern = std::string("*.") + s.edition->extension;
        if (stand_in_pattern() != pattern) fail("the search asked for the other edition's files");
        if (stand_in_attributes() != 0x3F) fail("the search left out some kinds of entry");
    } else if (!stand_in_pattern().empty()) {
        fail("the directory was searched where it must not be");
    }
    std::vector<unsigned char> after = read_file(file_path);
    unlink(file_path.c_str());
    if (after.size() != p.file.size()) fail("the file changed its size");
    if (after != p.file) {
        const std::size_t slot = s.edition->header;
        for (std::size_t i = 0; i < after.size(); ++i)
            if (after[i] != p.file[i]) {
                if (i < slot || i >= slot + s.edition->entry) fail("a byte outside the dial slot changed");
                if (i >= slot + s.edition->script_at) fail("the script field is not what it must be");
                fail("the dial slot is not what it must be");
            }
    }
    return 0;
}
