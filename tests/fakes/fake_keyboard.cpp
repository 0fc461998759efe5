// Scripted keyboard for the unit tests.
#include <cstddef>
#include <stdexcept>

#include "fakes.h"
#include "keyboard.h"

namespace {
std::vector<int> script;
std::size_t next_entry = 0;
long waits = 0;

// A run that waits this often has lost its way; stop it rather than hang the test.
constexpr long wait_limit = 10'000'000;

// Throws at a stop_keys entry.
void check_stop() {
    if (next_entry < script.size() && script[next_entry] == stop_keys) throw KeysStopped{};
}
}  // namespace

void fake_keyboard_script(std::vector<int> codes) {
    script = std::move(codes);
    next_entry = 0;
    waits = 0;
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

int Keyboard::key_waiting() {
    check_stop();
    return next_entry >= script.size() || script[next_entry] != no_key;
}

int Keyboard::read_key() {
    while (next_entry < script.size() && script[next_entry] == no_key) {
        ++next_entry;
        fake_clock_tick();
    }
    check_stop();
    if (next_entry >= script.size()) return key_input_ended;
    return script[next_entry++];
}

// The deadline is the real clock's; this clock moves only here, a tick a wait.
void Keyboard::wait_for_key_until(long) {
    if (++waits > wait_limit) throw std::runtime_error("the program waits without end");
    if (next_entry < script.size() && script[next_entry] == no_key) {
        ++next_entry;
        fake_clock_tick();
    }
}
