// Scripted keyboard of the stand-ins: codes, and waits that move the clock.
#include <cstddef>

#include "fakes.h"
#include "keyboard.h"

namespace {
std::vector<int> script;
std::size_t next_entry = 0;
long looks = 0;          // looks at the keyboard since a key was read or a wait passed
long reads = 0;
long waits = 0;
bool end_told = false;   // a read has given key_input_ended
void (*read_hook)(long) = nullptr;
void (*wait_hook)(long) = nullptr;

// A program that looks this often while no key comes and no wait passes has
// lost its way; stop it rather than hang the test.
constexpr long look_limit = 200'000;

// Throws at a stop_keys entry.
void check_stop() {
    if (next_entry < script.size() && script[next_entry] == stop_keys) throw KeysStopped{};
}

// Counts a look that changes nothing. Once the end of input has been told,
// every look would find it again at once: a look then is one that spins.
void look() {
    if (end_told) throw KeysLost("the program looks at the keyboard after the end of input");
    if (++looks > look_limit) throw KeysLost("the program waits without end");
}

// True when a code, or the end of input, is next rather than a wait.
bool key_next() { return next_entry >= script.size() || !is_wait(script[next_entry]); }

// Passes the wait that is next.
void pass_wait() {
    if (wait_hook != nullptr) wait_hook(waits);
    ++waits;
    fake_clock_tick(seconds_of_wait(script[next_entry++]));
    looks = 0;
}
}  // namespace

void fake_keyboard_script(std::vector<int> codes) {
    script = std::move(codes);
    next_entry = 0;
    looks = 0;
    reads = 0;
    waits = 0;
    end_told = false;
}

std::vector<int> keys(const std::string& text) {
    std::vector<int> codes;
    for (unsigned char c : text) codes.push_back(c);
    return codes;
}

std::vector<int> pasted(const std::string& text) {
    std::vector<int> codes{key_paste};
    for (unsigned char c : text)
        if ((c >= '0' && c <= '9') || c == ':') codes.push_back(key_paste + c);
    return codes;
}

std::size_t fake_keyboard_remaining() { return script.size() - next_entry; }

long fake_keyboard_reads() { return reads; }

void fake_keyboard_on_read(void (*hook)(long)) { read_hook = hook; }

long fake_keyboard_waits() { return waits; }

void fake_keyboard_on_wait(void (*hook)(long)) { wait_hook = hook; }

int Keyboard::key_waiting() {
    check_stop();
    look();
    return key_next() ? 1 : 0;
}

// The program gives up once the input has ended: a second read after the
// end is one that spins.
int Keyboard::read_key() {
    while (!key_next()) pass_wait();
    check_stop();
    looks = 0;
    const bool ended = next_entry >= script.size();
    if (ended && end_told) throw KeysLost("the program reads on after the end of input");
    end_told = ended;
    if (read_hook != nullptr) read_hook(reads);
    ++reads;
    return ended ? key_input_ended : script[next_entry++];
}

// The deadline is the real clock's; this clock moves only here, as a wait passes.
void Keyboard::wait_for_key_until(long) {
    look();
    if (!key_next()) pass_wait();
}
