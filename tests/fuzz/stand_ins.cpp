// The stand-ins of the whole-run fuzz target; see stand_ins.h.
#include "stand_ins.h"

#include <strings.h>

#include <cstring>
#include <ctime>

#include "clock.h"
#include "file_finder.h"
#include "keyboard.h"
#include "model.h"
#include "program.h"

namespace {

// A run that looks at the keyboard this often without taking a key has lost its way.
constexpr long look_limit = 200'000;
// The code the keyboard gives once the keys have run out, and how often a run
// may read it: once, as the run gives up at once.
constexpr int input_ended = -1;

std::vector<int> keys;
std::size_t next_key = 0;
std::int64_t clock_seconds = 0;
std::vector<long> steps;
std::size_t next_step = 0;
std::vector<std::string> directory;
std::function<void(long)> read_hook;
std::string pattern;
unsigned attributes = 0;
long reads = 0;
long looks = 0;

bool waiting() { return next_key >= keys.size() || keys[next_key] >= 0; }

// Passes the wait the script holds next, moving the clock on by its seconds
// or by the next step while there are steps left.
void pass_wait() {
    long seconds = wait_seconds(keys[next_key++]);
    clock_seconds += next_step < steps.size() ? steps[next_step++] : seconds;
}

// The clock's reading as UTC, worked out again only when the clock has moved:
// the panel reads it twice at every key.
const std::tm& broken_down() {
    static std::int64_t done_for = -1;
    static std::tm parts{};
    if (done_for != clock_seconds) {
        std::time_t t = static_cast<std::time_t>(clock_seconds);
        gmtime_r(&t, &parts);
        done_for = clock_seconds;
    }
    return parts;
}

// Fills the record with the next listed name; 18 (no more files) after the last.
int fill(FileFinder& finder) {
    while (finder.position < directory.size()) {
        const std::string& name = directory[finder.position++];
        std::size_t dot = name.rfind('.');
        if (dot == std::string::npos || strcasecmp(name.c_str() + dot + 1, finder.extension) != 0) continue;
        std::strncpy(finder.name, name.c_str(), sizeof finder.name - 1);
        finder.name[sizeof finder.name - 1] = '\0';
        return 0;
    }
    return 18;
}

}  // namespace

void stand_ins_set(std::vector<int> new_keys, std::int64_t clock_start, std::vector<long> new_steps,
                   std::vector<std::string> names, std::function<void(long)> on_read) {
    keys = std::move(new_keys);
    next_key = 0;
    clock_seconds = clock_start;
    steps = std::move(new_steps);
    next_step = 0;
    directory = std::move(names);
    read_hook = std::move(on_read);
    pattern.clear();
    attributes = 0;
    reads = 0;
    looks = 0;
}

void stand_ins_release() { stand_ins_set({}, 0, {}, {}, {}); }

const std::string& stand_in_pattern() { return pattern; }

unsigned stand_in_attributes() { return attributes; }

long stand_in_key_reads() { return reads; }

int Keyboard::key_waiting() {
    if (++looks > look_limit) throw RunLost{};
    return waiting() ? 1 : 0;
}

int Keyboard::read_key() {
    while (!waiting()) pass_wait();
    looks = 0;
    // A run reads the end of input once, and gives up.
    if (next_key > keys.size()) throw RunLost{};
    if (read_hook) read_hook(reads);
    ++reads;
    return next_key < keys.size() ? keys[next_key++] : (++next_key, input_ended);
}

void Keyboard::wait_for_key_until(long) {
    if (++looks > look_limit) throw RunLost{};
    if (waiting()) return;
    pass_wait();
    looks = 0;
}

TimeOfDay Clock::now() {
    const std::tm& t = broken_down();
    return {static_cast<std::uint8_t>(t.tm_hour), static_cast<std::uint8_t>(t.tm_min),
            static_cast<std::uint8_t>(t.tm_sec), 0};
}

long Clock::end_of_second(const TimeOfDay&) { return 0; }

CalendarDate Clock::today() {
    const std::tm& t = broken_down();
    return {static_cast<std::uint8_t>(t.tm_mday), static_cast<std::uint8_t>(t.tm_mon + 1),
            static_cast<std::uint16_t>(t.tm_year + 1900), static_cast<std::uint8_t>(t.tm_wday)};
}

FileFinder::~FileFinder() = default;

int FileFinder::first(const char* new_pattern, unsigned new_attributes) {
    pattern = new_pattern;
    attributes = new_attributes;
    const char* dot = std::strrchr(new_pattern, '.');
    std::strncpy(extension, dot != nullptr ? dot + 1 : "", sizeof extension - 1);
    extension[sizeof extension - 1] = '\0';
    position = 0;
    return fill(*this);
}

int FileFinder::next() { return fill(*this); }

void Program::end(int status) { throw RunEnded{status}; }
