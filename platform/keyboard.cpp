// The keyboard, read from the descriptor it is started on. Bytes are decoded
// into PC key codes as they arrive; an ESC that may start a key sequence is
// held for at most 50 ms for the rest of it. Once input has ended, every read
// is ESC, so any dialogue ends through its ESC path instead of waiting for
// keys that cannot come. Every look at the keyboard passes through the
// terminal's one wait, so a stop or a resize is acted on even while keys
// arrive without a pause.
#include "keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "clock.h"
#include "key_decoder.h"
#include "terminal.h"

namespace {

constexpr long escape_wait_ns = 50'000'000;
constexpr long second_ns = 1'000'000'000;

struct KeyboardState {
    int fd = -1;               // the input; none until started
    Charset charset{};         // what the typed bytes are in
    unsigned char bytes[decode_window];  // read but not yet decoded: room for the longest sequence
    std::size_t byte_count = 0;
    int codes[8];              // decoded but not yet read
    std::size_t code_start = 0;
    std::size_t code_count = 0;
    bool ended = false;        // the input has reached its end or failed
};

KeyboardState keyboard;

// Reads what the input holds now, without waiting.
void read_available() {
    if (keyboard.fd < 0) keyboard.ended = true;
    pollfd input{keyboard.fd, POLLIN, 0};
    if (keyboard.ended || poll(&input, 1, 0) <= 0) return;
    std::size_t room = sizeof keyboard.bytes - keyboard.byte_count;
    if (room == 0) return;
    ssize_t n = ::read(keyboard.fd, keyboard.bytes + keyboard.byte_count, room);
    if (n > 0)
        keyboard.byte_count += static_cast<std::size_t>(n);
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        keyboard.ended = true;
}

// Decodes the bytes held into codes while there is room for a whole key.
// Returns false when the bytes left may be the start of a longer sequence.
bool decode_held(bool idle) {
    while (keyboard.byte_count > 0 && keyboard.code_count + 2 <= sizeof keyboard.codes / sizeof keyboard.codes[0]) {
        DecodedKey key = decode_key(keyboard.bytes, keyboard.byte_count, idle, keyboard.charset);
        if (key.status == DecodeStatus::partial) return false;
        keyboard.byte_count -= key.consumed;
        std::memmove(keyboard.bytes, keyboard.bytes + key.consumed, keyboard.byte_count);
        for (int i = 0; i < key.count; ++i) {
            std::size_t slot = (keyboard.code_start + keyboard.code_count) % (sizeof keyboard.codes / sizeof keyboard.codes[0]);
            keyboard.codes[slot] = key.codes[i];
            ++keyboard.code_count;
        }
    }
    return true;
}

}  // namespace

void Keyboard::start(int input_fd, const Charset& charset) {
    keyboard = KeyboardState{};
    keyboard.fd = input_fd;
    keyboard.charset = charset;
}

int Keyboard::key_waiting() {
    // A pass through the wait, so that signals are acted on between keys.
    Terminal::wait_readable(keyboard.fd, 0);
    if (keyboard.code_count > 0) return 1;
    read_available();
    if (!decode_held(keyboard.ended) && keyboard.code_count == 0) {
        // The start of a sequence: give the rest of it a moment to arrive.
        long deadline = monotonic_ns() + escape_wait_ns;
        bool complete = false;
        while (!complete) {
            long left = deadline - monotonic_ns();
            if (left <= 0 || Terminal::wait_readable(keyboard.fd, left) == 0) break;
            read_available();
            complete = decode_held(keyboard.ended);
        }
        if (!complete) decode_held(true);
    }
    return keyboard.code_count > 0 || keyboard.ended ? 1 : 0;
}

int Keyboard::read_key() {
    while (Keyboard::key_waiting() == 0) Terminal::wait_readable(keyboard.fd, second_ns);
    if (keyboard.code_count == 0) return key_esc;  // input has ended
    int code = keyboard.codes[keyboard.code_start];
    keyboard.code_start = (keyboard.code_start + 1) % (sizeof keyboard.codes / sizeof keyboard.codes[0]);
    --keyboard.code_count;
    return code;
}

void Keyboard::wait_for_key_or_tick() {
    const std::time_t next_second = clock_last_second() + 1;
    const long start = monotonic_ns();
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (now.tv_sec >= next_second) return;
        long waited = monotonic_ns() - start;
        if (waited >= second_ns) return;
        // A clock set back leaves the next second far away; a second is the longest wait.
        long left = second_ns - now.tv_nsec;
        if (next_second - now.tv_sec > 1 || left > second_ns - waited) left = second_ns - waited;
        if (Terminal::wait_readable(keyboard.fd, left) == 1) return;
    }
}
