// Fuzzes a whole run of the program on the stand-in keyboard, clock and
// directory search, with a real dial file in a scratch folder. The input picks
// the edition, the file's size and bytes, the names in the directory, the
// clock's start and steps, and the keys. Whatever they are, the run must end
// with status 0 or 4, must change no byte of the file outside entry 0, must
// leave entry 0 either as it was or as a copy of an entry among 1 to 98 with at
// most a name of 8 characters and its zero byte in the script field, and must
// not wait without end once the keys have run out.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver.h"
#include "fakes.h"
#include "screen.h"

namespace {

constexpr std::size_t script_room = 9;  // 8 characters and the zero byte
constexpr int first_offered = 1;
constexpr int last_offered = 98;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "run_fuzz: %s\n", what);
    std::abort();
}

// The scratch file of this process's runs, in memory where the machine has
// /dev/shm; each run creates it and removes it again.
const std::string& scratch_path() {
    static const std::string path = [] {
        const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
        return std::string(folder != nullptr ? folder : "/tmp") + "/ringwait-fuzz-" + std::to_string(getpid()) +
               ".dir";
    }();
    return path;
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot create the scratch file");
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) fail("cannot write the scratch file");
        done += static_cast<std::size_t>(n);
    }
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
std::vector<unsigned char> make_dial_file(FuzzedDataProvider& input, const DirectoryLayout& layout) {
    std::size_t size = layout.image_size;
    switch (input.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: break;
    case 1: size += input.ConsumeIntegralInRange<std::size_t>(1, 600); break;
    case 2: size = input.ConsumeIntegralInRange<std::size_t>(0, layout.image_size - 1); break;
    case 3: size = layout_r20.image_size + input.ConsumeIntegralInRange<std::size_t>(0, 2); break;
    default: size = input.ConsumeIntegralInRange<std::size_t>(0, 16000); break;
    }
    std::vector<unsigned char> bytes(size, 0);
    int filling = input.ConsumeIntegralInRange<int>(0, 3);
    std::minstd_rand random(input.ConsumeIntegral<std::uint32_t>());
    for (std::size_t i = 0; i < size; ++i) {
        std::size_t in_entry = (i - layout.header_size) % layout.entry_size;
        bool empty_who = i >= layout.header_size && in_entry < layout.empty_width;
        switch (filling) {
        case 0: bytes[i] = empty_who ? layout.empty_fill : 0; break;                      // an empty directory
        case 1: bytes[i] = empty_who ? (layout.empty_fill == ' ' ? '.' : ' ') : 0; break;  // the other edition's
        case 2: bytes[i] = static_cast<unsigned char>(random()); break;
        default: bytes[i] = static_cast<unsigned char>("\n\r\x1a\0 .A"[random() % 7]); break;
        }
    }
    int stretches = input.ConsumeIntegralInRange<int>(0, 6);
    for (int s = 0; s < stretches && size > 0; ++s) {
        std::size_t at = input.ConsumeBool()
                             ? layout.header_size + input.ConsumeIntegralInRange<std::size_t>(0, last_offered + 1) *
                                                        layout.entry_size
                             : input.ConsumeIntegralInRange<std::size_t>(0, size - 1);
        std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, layout.entry_size);
        std::vector<unsigned char> stretch = input.ConsumeBytes<unsigned char>(length);
        for (std::size_t i = 0; i < stretch.size() && at + i < size; ++i) bytes[at + i] = stretch[i];
    }
    return bytes;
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
        for (unsigned w = 0; w < waits; ++w) codes.push_back(no_key);
    }
    return codes;
}

bool entry_in_use(const std::vector<unsigned char>& file, const DirectoryLayout& layout, int index) {
    const unsigned char* who = file.data() + layout.header_size + static_cast<std::size_t>(index) * layout.entry_size;
    for (std::size_t i = 0; i < layout.empty_width; ++i)
        if (who[layout.who_offset + i] != layout.empty_fill) return true;
    return false;
}

// The base name the script dialogue stores for a directory name.
std::string base_name(const std::string& name) {
    std::string text = name.substr(0, std::strcspn(name.c_str(), "."));
    return text.substr(0, 8);
}

// True when the new dial slot is entry chosen of the old file with an allowed script field.
bool slot_fits(const unsigned char* slot, const unsigned char* chosen, const DirectoryLayout& layout,
               const std::vector<std::string>& names) {
    const std::size_t field = layout.script_offset;
    for (std::size_t i = 0; i < layout.entry_size; ++i)
        if ((i < field || i >= field + script_room) && slot[i] != chosen[i]) return false;
    if (std::memcmp(slot + field, chosen + field, script_room) == 0) return true;  // the entry's own script
    const void* zero = std::memchr(slot + field, 0, script_room);
    if (zero == nullptr) return false;
    std::string text(reinterpret_cast<const char*>(slot + field));
    if (text.empty()) return true;
    for (const std::string& name : names)
        if (base_name(name) == text) return true;
    return false;
}

// Checks the file after the run against the file before it.
void check_file(const std::vector<unsigned char>& before, const std::vector<unsigned char>& after,
                const DirectoryLayout& layout, const std::vector<std::string>& names, bool fits) {
    if (after.size() != before.size()) fail("the file changed its size");
    const std::size_t slot = layout.header_size;
    const std::size_t slot_end = slot + layout.entry_size;
    if (!fits) {
        if (after != before) fail("a file that was refused changed");
        return;
    }
    if (std::memcmp(before.data(), after.data(), slot) != 0) fail("the header changed");
    if (std::memcmp(before.data() + slot_end, after.data() + slot_end, before.size() - slot_end) != 0)
        fail("a byte after the dial slot changed");
    if (std::memcmp(before.data() + slot, after.data() + slot, layout.entry_size) == 0) return;
    for (int index = first_offered; index <= last_offered; ++index) {
        const unsigned char* chosen = before.data() + slot + static_cast<std::size_t>(index) * layout.entry_size;
        if (entry_in_use(before, layout, index) && slot_fits(after.data() + slot, chosen, layout, names)) return;
    }
    fail("the dial slot is no copy of an entry in use");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const DirectoryLayout& layout = input.ConsumeBool() ? layout_r11 : layout_r20;
    std::vector<unsigned char> before = make_dial_file(input, layout);

    std::vector<std::string> names;
    int name_count = input.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < name_count; ++i) names.push_back(input.ConsumeRandomLengthString(16));

    fakes_reset();
    // One at a time: the order of a call's arguments is not fixed, the order of the input is.
    int clock[6];
    const int lowest[6] = {1980, 1, 1, 0, 0, 0};
    const int highest[6] = {2099, 12, 28, 23, 59, 59};
    for (int i = 0; i < 6; ++i) clock[i] = input.ConsumeIntegralInRange<int>(lowest[i], highest[i]);
    fake_clock_set(clock[0], clock[1], clock[2], clock[3], clock[4], clock[5]);
    std::vector<long> steps;
    int step_count = input.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < step_count; ++i) steps.push_back(input.ConsumeIntegralInRange<long>(-90000, 90000));
    fake_clock_tick_steps(steps);
    fake_directory(names);
    fake_keyboard_script(make_keys(input.ConsumeRemainingBytes<unsigned char>()));

    const std::string& path = scratch_path();
    write_file(path, before);
    std::string path_argument = path;
    char program[] = "ringwait";
    char* argv[] = {program, path_argument.data(), nullptr};
    int status = -1;
    try {
        run_driver(2, argv, layout);
    } catch (const ProgramEnded& ended) {
        status = ended.status;
    } catch (const std::runtime_error&) {
        fail("the run kept waiting after the keys ran out");
    }
    if (status != 0 && status != 4) fail("the run ended with a status other than 0 or 4");
    // Only a run that chose an entry and wrote the file back may tell the caller to dial.
    bool fits = before.size() >= layout.image_size &&
                (layout.too_large_size == 0 || before.size() < layout.too_large_size);
    if (status == 0 && !fits) fail("status 0 for a file that does not fit the edition");
    std::vector<unsigned char> after = read_file(path);
    unlink(path.c_str());
    check_file(before, after, layout, names, fits);
    return 0;
}
