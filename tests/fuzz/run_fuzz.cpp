// Fuzzes a whole run of either edition against the model (model.h). The input
// picks the edition, what the command line names, the dial file's size and
// bytes, the directory's names, the clock and its steps, failures of the file
// calls and the keys. The run must end with exactly the model's status, leave
// every byte of the file as the model says, take exactly its keys, show the
// model's whole screen (every cell's byte and colours, the text position, the
// colours in effect and the cursor) as each key is read, as each wait begins
// (where the program sleeps, showing what it drew) and when it ends, wait as
// often as the model, and search for the edition's script files only when
// the model does.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dial_directory.h"
#include "driver.h"
#include "keyboard.h"
#include "model.h"
#include "same_bytes.h"
#include "screen.h"
#include "fakes.h"
#include "scratch.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "run_fuzz: %s\n", what);
    std::abort();
}

// The paths in this process's scratch folder that runs name.
struct ScratchPaths {
    std::string dial_file, missing, folder, fifo;
};

const ScratchPaths& scratch_paths() {
    static const ScratchPaths paths = [] {
        const std::string& folder = scratch_folder("run-fuzz");
        return ScratchPaths{folder + "/dial.dir", folder + "/missing.dir", folder + "/folder", folder + "/fifo"};
    }();
    return paths;
}

// The dial file, made once with a folder and a FIFO beside it (for the paths
// that must be refused) and kept open: each run writes its bytes over it, so
// no run pays for making and removing a file.
int dial_file() {
    static const int fd = [] {
        const ScratchPaths& paths = scratch_paths();
        mkdir(paths.folder.c_str(), 0700);
        mkfifo(paths.fifo.c_str(), 0600);
        int made = open(paths.dial_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (made < 0) fail("cannot create the scratch file");
        return made;
    }();
    return fd;
}

// What the dial file holds: the bytes last put in it, unless a run has
// written to it since.
struct FileOnDisk {
    std::vector<unsigned char> bytes;
    mode_t mode = 0;
    bool known = false;
};
FileOnDisk on_disk;

// Makes the dial file hold exactly the bytes, with the mode; nothing is
// written when it holds them already.
void put_dial_file(const std::vector<unsigned char>& bytes, mode_t mode) {
    if (on_disk.known && on_disk.mode == mode && on_disk.bytes == bytes) return;
    const int fd = dial_file();
    if (ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) fail("cannot size the scratch file");
    if (!bytes.empty() && pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        fail("cannot write the scratch file");
    fchmod(fd, mode);
    on_disk.bytes.assign(bytes.begin(), bytes.end());  // into the room it has
    on_disk.mode = mode;
    on_disk.known = true;
}

// True when the run called for a write on the dial file: the only way the
// program changes it.
bool file_written() {
    for (const FileCallMade& call : fake_file_calls())
        if (call.call == FileCall::write) return true;
    return false;
}

// Reads the whole dial file back into bytes.
void take_dial_file(std::vector<unsigned char>& bytes) {
    const int fd = dial_file();
    struct stat info {};
    if (fstat(fd, &info) != 0) fail("cannot read the scratch file back");
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n <= 0) fail("cannot read the scratch file back");
        done += static_cast<std::size_t>(n);
    }
}

// A dial file's base filling: an empty directory of this edition or the
// other, random bytes, or bytes from a few that matter to the file's texts.
void fill_dial_file(const EditionFacts& e, std::size_t size, int filling, std::uint64_t state,
                    std::vector<unsigned char>& bytes) {
    bytes.assign(size, 0);
    // splitmix64: eight random bytes a step.
    auto random = [&state] {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        return z ^ (z >> 31);
    };
    switch (filling) {
    case 0:    // an empty directory
    case 1: {  // one that is empty in the other edition
        unsigned char who = filling == 0 ? e.empty_byte : (e.empty_byte == ' ' ? '.' : ' ');
        for (std::size_t at = e.header; at < size; at += e.entry)
            std::fill_n(bytes.begin() + static_cast<long>(at), std::min<std::size_t>(24, size - at), who);
        break;
    }
    case 2:
        for (std::size_t at = 0; at < size; at += 8) {
            std::uint64_t word = random();
            std::memcpy(bytes.data() + at, &word, std::min<std::size_t>(8, size - at));
        }
        break;
    default:
        for (std::size_t at = 0; at < size; at += 8)
            for (std::uint64_t word = random(), i = at; i < at + 8 && i < size; ++i, word >>= 8)
                bytes[i] = static_cast<unsigned char>("\n\r\x1a\0 .A"[(word & 0xFF) % 7]);
        break;
    }
}

// The dial file's bytes: a size and a base filling picked by the input, then
// a few stretches of input bytes laid over entries (or anywhere).
void make_dial_file(FuzzedDataProvider& input, const EditionFacts& e, std::vector<unsigned char>& bytes) {
    std::size_t size = e.file_size;
    switch (input.ConsumeIntegralInRange<int>(0, 5)) {
    case 0: break;
    case 1: size += input.ConsumeIntegralInRange<std::size_t>(1, 600); break;
    case 2: size = input.ConsumeIntegralInRange<std::size_t>(0, e.file_size - 1); break;
    case 3: size = facts_r20.file_size + input.ConsumeIntegralInRange<std::size_t>(0, 2) - 1; break;
    case 4: size = facts_r11.file_size + input.ConsumeIntegralInRange<std::size_t>(0, 2) - 1; break;
    default: size = input.ConsumeIntegralInRange<std::size_t>(0, 16000); break;
    }
    int filling = input.ConsumeIntegralInRange<int>(0, 3);
    std::uint32_t seed = input.ConsumeIntegral<std::uint32_t>();
    // The last filling made, kept: most runs are small changes of the one
    // before, and a random filling of 16000 bytes costs as much as a short run.
    static std::vector<unsigned char> base;
    static const EditionFacts* base_edition = nullptr;
    static std::size_t base_size = 0;
    static int base_filling = -1;
    static std::uint32_t base_seed = 0;
    if (base_edition != &e || base_filling != filling || base_size != size || base_seed != seed) {
        fill_dial_file(e, size, filling, seed, base);
        base_edition = &e;
        base_filling = filling;
        base_size = size;
        base_seed = seed;
    }
    bytes = base;
    int stretches = input.ConsumeIntegralInRange<int>(0, 6);
    for (int s = 0; s < stretches && size > 0; ++s) {
        std::size_t at = input.ConsumeBool()
                             ? e.header + input.ConsumeIntegralInRange<std::size_t>(0, 99) * e.entry
                             : input.ConsumeIntegralInRange<std::size_t>(0, size - 1);
        std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, e.entry);
        std::vector<unsigned char> stretch = input.ConsumeBytes<unsigned char>(length);
        for (std::size_t i = 0; i < stretch.size() && at + i < size; ++i) bytes[at + i] = stretch[i];
    }
}

// A directory name: a base from the input and an extension from a short list.
std::string make_name(FuzzedDataProvider& input) {
    static const char* const extensions[] = {".ASP", ".CMD", ".asp", ".cmd", ".Asp", ".TXT", "", ".AS"};
    std::string name;
    for (char c : input.ConsumeRandomLengthString(12))
        if (c != '\0') name += c;
    return name + extensions[input.ConsumeIntegralInRange<int>(0, 7)];
}

// The keys the dialogues act on, which most bytes of the input stand for, so
// that a run of changed bytes soon takes or declines an offer instead of
// stepping through entries until a 'y' or ESC comes by chance.
constexpr int acted_on[16] = {'y', 'n', 'Y', 27, 13, 8, '0', '1', '2', '3', '5', '9', ':', 'N', ' ', 0};

// The most keys and waits a run takes. Every path of the dialogues takes
// fewer (a choice, a declined script and a time of 28 characters, which
// reaches the last column, take 31), while a run costs in proportion to its
// keys: longer ones only step through entries and names again.
constexpr std::size_t most_keys = 64;

// What each sleep of the countdown adds to the clock once the input has ended:
// long, so that a run that ends there arrives within a hundred samples rather
// than a day's, and odd, so that a sample falls on the requested second only
// now and then.
constexpr long sleep_seconds = 997;

// What a paste gives: the mark that starts it, and its digits and colons.
constexpr int pasted_codes[12] = {key_paste,       key_paste + '0', key_paste + '1', key_paste + '2',
                                  key_paste + '3', key_paste + '4', key_paste + '5', key_paste + '6',
                                  key_paste + '7', key_paste + '8', key_paste + '9', key_paste + ':'};
static_assert(paste_mark == key_paste, "the model's pastes are the keyboard's");

// The keys, from the input's bytes: 0 to 127 is that code, 128 to 239 one of
// the keys acted on, 240 to 253 a code of a paste, 254 then c the code c, and
// 255 then n a wait of n seconds in which no key comes. Bytes after the first
// most_keys are left, and the input ends after the last key.
void make_keys(const std::vector<unsigned char>& bytes, std::vector<int>& codes) {
    codes.clear();
    for (std::size_t i = 0; i < bytes.size() && codes.size() < most_keys; ++i) {
        unsigned char byte = bytes[i];
        if (byte < 128)
            codes.push_back(byte);
        else if (byte < 240)
            codes.push_back(acted_on[(byte - 128) % 16]);
        else if (byte < 254)
            codes.push_back(pasted_codes[(byte - 240) % 12]);
        else if (i + 1 < bytes.size())
            codes.push_back(byte == 254 ? bytes[++i] : wait_of(bytes[++i]));
    }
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
    for (const FilePlan& plan : plans) {
        auto call = static_cast<FileCall>(static_cast<int>(plan.step));
        if (plan.error != 0)
            fake_file_fail(call, plan.nth, plan.error);
        else
            fake_file_short(call, plan.nth, plan.most);
    }
}

// A row's bytes and attributes, printable, for the report of a difference.
void print_row(const char* whose, const Cell* cells, const ModelCell* model_cells) {
    std::fprintf(stderr, "  %-6s |", whose);
    for (int column = 0; column < screen_columns; ++column) {
        unsigned char byte = cells != nullptr ? cells[column].byte : model_cells[column].byte;
        std::fputc(byte >= 0x20 && byte < 0x7F ? byte : '?', stderr);
    }
    std::fputs("|\n         ", stderr);
    for (int column = 0; column < screen_columns; ++column)
        std::fprintf(stderr, "%02x", cells != nullptr ? cells[column].attribute : model_cells[column].attribute);
    std::fputc('\n', stderr);
}

// When a screen is compared: as a key is read or a wait begins (the nth of
// them, from 1), or when the run ends.
enum class When { key_read, wait, end };
struct Moment {
    char text[32];
    Moment(When when, long nth) {
        if (when == When::end)
            std::snprintf(text, sizeof text, "when the run ends");
        else
            std::snprintf(text, sizeof text, when == When::wait ? "as wait %ld begins" : "as key %ld is read", nth);
    }
};

// Fails unless the program's screen is the model's: every cell's byte and
// attribute, the text position, the colours in effect and the cursor. when
// and nth tell when (see Moment).
void check_screen(const ModelScreen& model, When when, long nth) {
    static_assert(screen_rows == model_rows && screen_columns == model_columns);
    static_assert(sizeof(Cell) == 2 && sizeof(ModelCell) == 2, "a byte and an attribute, in that order");
    const ScreenCells& screen = Screen::cells();
    for (int row = 1; row <= screen_rows; ++row) {
        const Cell* cells = screen.cells[row - 1];
        const ModelCell* expected = model.cells[row - 1];
        if (same_bytes(cells, expected, sizeof(Cell) * screen_columns)) continue;
        std::fprintf(stderr, "run_fuzz: row %d %s:\n", row, Moment(when, nth).text);
        print_row("screen", cells, nullptr);
        print_row("model", nullptr, expected);
        fail("a row of the screen is not the model's");
    }
    if (screen.position.row != model.row || screen.position.column != model.column) {
        std::fprintf(stderr, "run_fuzz: %s the text position is (%d, %d), not (%d, %d)\n", Moment(when, nth).text,
                     screen.position.row, screen.position.column, model.row, model.column);
        fail("the text position is not the model's");
    }
    if (screen.foreground != model.foreground || screen.background != model.background)
        fail("the colours in effect are not the model's");
    if (screen.cursor_visible != model.cursor_shown) fail("the cursor is shown or hidden wrongly");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Kept from run to run, as the prediction below, so their room is not
    // taken anew each time; emptied at the end of the run, so that every run
    // frees what it allocates (libFuzzer looks for a leak in one that does not).
    static RunScenario s;
    s.edition = input.ConsumeBool() ? &facts_r11 : &facts_r20;
    int path_choice = input.ConsumeIntegralInRange<int>(0, 15);
    s.path = path_choice < 10 ? PathKind::dial_file : static_cast<PathKind>(path_choice - 9);
    make_dial_file(input, *s.edition, s.file);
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
    make_keys(input.ConsumeRemainingBytes<unsigned char>(), s.keys);
    s.sleep_seconds = sleep_seconds;
    switch (s.path) {
    case PathKind::dial_file:
    case PathKind::read_only: s.path_text = scratch_paths().dial_file; break;
    case PathKind::missing: s.path_text = scratch_paths().missing; break;
    case PathKind::folder: s.path_text = scratch_paths().folder; break;
    case PathKind::fifo: s.path_text = scratch_paths().fifo; break;
    default: s.path_text.clear(); break;
    }
    static RunPrediction p;
    predict_run(s, p);

    // Only these two name the dial file; no other run touches it.
    const bool names_file = s.path == PathKind::dial_file || s.path == PathKind::read_only;
    if (names_file) put_dial_file(s.file, s.path == PathKind::read_only ? 0444 : 0600);
    char program[] = "ringwait";
    char* argv[] = {program, s.path_text.data(), nullptr};
    int argc = s.path == PathKind::none ? 1 : 2;

    fakes_reset();
    plan_file_calls(s.plans);
    fake_keyboard_script(s.keys);
    fake_keyboard_on_read([](long read) {
        if (read >= static_cast<long>(p.screens.size())) return;  // one key too many, told after the run
        check_screen(p.screens[static_cast<std::size_t>(read)], When::key_read, read + 1);
    });
    // A wait is where a user sees the screen: for as long as no key comes.
    fake_keyboard_on_wait([](long wait) {
        if (wait >= static_cast<long>(p.waits.size())) return;  // one wait too many, told after the run
        check_screen(p.waits[static_cast<std::size_t>(wait)], When::wait, wait + 1);
    });
    fake_clock_set_seconds(s.clock_start);
    fake_clock_tick_steps(s.steps);
    fake_terminal_sleep_seconds(s.sleep_seconds);
    fake_directory(s.names);
    int status = -1;
    try {
        run_driver(argc, argv, s.edition == &facts_r20 ? layout_r20 : layout_r11);
    } catch (const ProgramEnded& ended) {
        status = ended.status;
    } catch (const KeysLost& lost) {
        std::fprintf(stderr, "run_fuzz: %s\n", lost.what());
        fail("the run lost its way");
    }
    if (status != p.status) fail(status == 0 ? "status 0 where the run must fail" : "the wrong exit status");
    if (fake_keyboard_reads() != p.key_reads) fail("the run took more or fewer keys than it must");
    if (fake_keyboard_waits() != static_cast<long>(p.waits.size()))
        fail("the run waited more or fewer times than it must");
    check_screen(p.end, When::end, 0);
    const DirectorySearch& search = fake_directory_search();
    if (p.searched) {
        std::string pattern = std::string("*.") + s.edition->extension;
        if (search.pattern != pattern) fail("the search asked for the other edition's files");
        if (search.attributes != 0x3F) fail("the search left out some kinds of entry");
    } else if (!search.pattern.empty()) {
        fail("the directory was searched where it must not be");
    }
    static std::vector<unsigned char> after;
    if (names_file && file_written()) {
        take_dial_file(after);
        on_disk.known = false;
    } else if (names_file) {
        after = s.file;
    }
    if (names_file && after.size() != p.file.size()) fail("the file changed its size");
    if (names_file && after != p.file) {
        const std::size_t slot = s.edition->header;
        for (std::size_t i = 0; i < after.size(); ++i)
            if (after[i] != p.file[i]) {
                if (i < slot || i >= slot + s.edition->entry) fail("a byte outside the dial slot changed");
                if (i >= slot + s.edition->script_at) fail("the script field is not what it must be");
                fail("the dial slot is not what it must be");
            }
    }
    fakes_reset();
    s.names.clear();
    s.steps.clear();
    s.plans.clear();
    return 0;
}
