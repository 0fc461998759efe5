// Stand-ins for the keyboard, clock, terminal's wait, directory search, dial
// file calls and program end, linked in place of the real ones into the unit
// tests and the whole-run fuzz target. The screen model is the real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Keyboard: the codes that read_key gives, in order, and waits between them.
// An entry wait_of(n) stands for a wait in which no key comes and the clock
// moves on by n seconds (by the next tick step instead, while there are steps
// left); no_key is a wait of a second. When the script has run out the input
// has ended: read_key gives key_input_ended, once.
constexpr int wait_of(int seconds) { return -16 - seconds; }
constexpr bool is_wait(int entry) { return entry <= wait_of(0); }
constexpr long seconds_of_wait(int entry) { return wait_of(0) - entry; }
constexpr int no_key = wait_of(1);
// An entry stop_keys ends the script early: the next look at the keyboard
// throws KeysStopped, so a test can read the screen in the middle of a dialogue.
constexpr int stop_keys = -3;
struct KeysStopped {};
// Thrown when the program looks at the keyboard without end while no key
// comes and no wait passes, or looks or reads on after the end of input.
struct KeysLost : std::runtime_error {
    using std::runtime_error::runtime_error;
};
void fake_keyboard_script(std::vector<int> codes);
// The codes of a text, one per character.
std::vector<int> keys(const std::string& text);
// The codes the keyboard gives for a paste of the text: key_paste, then the
// text's digits and colons marked pasted.
std::vector<int> pasted(const std::string& text);
// Entries not yet used (keys and waits).
std::size_t fake_keyboard_remaining();
// The reads of the keyboard since the script was set, the one that told the
// end of input included.
long fake_keyboard_reads();
// Called with the number of each read (from 0) just before it gives its code;
// none when null. The script's setting leaves it as it is.
void fake_keyboard_on_read(void (*hook)(long read));
// The waits passed since the script was set: where the program sleeps, showing
// what it has drawn for as long as no key comes.
long fake_keyboard_waits();
// Called with the number of each wait (from 0) as it begins, before the clock
// moves on; none when null. The script's setting leaves it as it is.
void fake_keyboard_on_wait(void (*hook)(long wait));

// Clock: a local date and time that stands still until a wait moves it on.
// Tick steps, in seconds, may be negative (a clock set back).
void fake_clock_set(int year, int month, int day, int hour, int minute, int second);
// Sets the clock to seconds since 1970, read as UTC, as fake_clock_set does.
void fake_clock_set_seconds(std::int64_t seconds);
void fake_clock_tick_steps(std::vector<long> steps);
// Moves the clock on by the next tick step, or by seconds once the steps have
// run out; the keyboard's waits call it.
void fake_clock_tick(long seconds);
void fake_clock_advance(long seconds);
// The clock's readings since it was set, in order: 't' for Clock::now (the
// time of day), 'd' for Clock::today (the date).
const std::string& fake_clock_reads();

// Terminal's wait, in which the countdown sleeps once the input has ended:
// each moves the clock on by the next tick step, or by these seconds (1 after
// a reset) once the steps have run out. Setting them counts the sleeps from 0.
void fake_terminal_sleep_seconds(long seconds);
long fake_terminal_sleeps();

// Directory search: the names the search yields, in order, of those whose
// extension is the pattern's (in any case). The list may be changed between
// calls, as a directory can change during a search.
void fake_directory(std::vector<std::string> names);
// What the latest FileFinder::first asked for; an empty pattern before any.
struct DirectorySearch {
    std::string pattern;
    unsigned attributes;
};
const DirectorySearch& fake_directory_search();

// Dial file calls: each does the real operation on the real file unless a test
// plans otherwise. Calls are counted by kind, from 1.
enum class FileCall { identify_path, identify, open, read, write, sync, close };
// The nth call of the kind fails with the errno value, doing nothing (a close
// still releases its descriptor, as Linux does).
void fake_file_fail(FileCall call, int nth, int error);
// The nth read or write moves at most this many bytes.
void fake_file_short(FileCall call, int nth, std::size_t most);
struct FileCallMade {
    FileCall call;
    std::int64_t offset;  // of a read or write
    std::size_t count;    // asked for, of a read or write
    long result;
    int error;            // errno when the result is negative
};
// Every call made since the last reset, in order.
const std::vector<FileCallMade>& fake_file_calls();
// Forgets the plans and the calls, and closes a file the run left open.
void fake_file_reset();

// Program end: thrown by Program::end, so a test observes the exit status.
struct ProgramEnded {
    int status;
};

// Screen helpers for assertions.
std::string screen_row(int row);           // the 80 bytes of a row
std::string screen_text(int row, int column, int length);
unsigned char screen_attribute(int row, int column);

// Puts every stand-in and the screen model back to a known state, giving
// back the room their scripts and lists took.
void fakes_reset();
