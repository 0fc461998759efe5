// The keyboard, read from the descriptor it is started on. Bytes are decoded
// into PC key codes as they arrive. When they stop where more may follow (an
// ESC that may start a sequence, a CR that an LF may follow), the rest is
// waited for briefly, the key wait, and then what is held is settled: a lone
// ESC is the ESC key. A paste is waited on longer: only its end marker, a
// pause of a second or the end of input ends it. Only the wait reads, and it
// reads only what the input holds, so every look at the keyboard is a look.
#include "keyboard.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "clock.h"
#include "key_decoder.h"
#include "terminal.h"

namespace {

// The most bytes read at once.
constexpr std::size_t read_room = 4096;

// The key wait: ESCDELAY when set, as terminal programs take it, else at least
// this long, and longer on a slow line, where the bytes of one key come apart.
constexpr long shortest_key_wait_ns = 50'000'000;
constexpr long longest_escdelay_ms = 10'000;
constexpr long characters_waited_for = 4;
constexpr long bits_per_character = 10;  // a start bit, eight data bits, a stop bit

// The line speeds at which four characters take longer than the shortest key wait.
struct LineSpeed {
    speed_t speed;
    long bits_per_second;
};
constexpr LineSpeed slow_speeds[] = {{B50, 50},   {B75, 75},   {B110, 110}, {B134, 134},
                                     {B150, 150}, {B200, 200}, {B300, 300}, {B600, 600}};

// A paste whose end marker never comes (lost on the way, or cut off by a
// terminal) ends when no byte has come for this long, or for the key wait
// when that is longer: the gaps a slow link leaves inside a paste do not end
// it, and the user's typing after a lost marker is lost for a moment only.
constexpr long shortest_paste_wait_ns = second_ns;

constexpr std::size_t ring_room = 8;  // decoded codes not yet read

struct KeyboardState {
    int fd = -1;                 // the input; none until started
    Charset charset{};           // what the typed bytes are in
    KeyDecoder decoder{};
    long key_wait_ns = shortest_key_wait_ns;
    long paste_wait_ns = shortest_paste_wait_ns;
    long last_input_ns = 0;      // when bytes last came
    unsigned char bytes[read_room];  // read but not yet decoded, from byte_start: the ring was full
    std::size_t byte_start = 0;
    std::size_t byte_count = 0;
    int codes[ring_room];        // decoded but not yet read
    std::size_t code_start = 0;
    std::size_t code_count = 0;
    bool ended = false;          // the input has reached its end or failed
};

KeyboardState keyboard;

// ESCDELAY in nanoseconds, or -1 when it is not set to a whole number of
// milliseconds. A longer delay than the longest is cut to it.
long escdelay_ns() {
    const char* text = std::getenv("ESCDELAY");
    if (text == nullptr || *text == '\0') return -1;
    long ms = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return -1;
        if (ms < longest_escdelay_ms) ms = ms * 10 + (*p - '0');
    }
    return (ms < longest_escdelay_ms ? ms : longest_escdelay_ms) * 1'000'000;
}

// The key wait for the input: ESCDELAY, else the time four characters take at
// its speed when a terminal has one, but never less than the shortest.
long key_wait_for(int fd) {
    if (long delay = escdelay_ns(); delay >= 0) return delay;
    termios modes{};
    if (tcgetattr(fd, &modes) != 0) return shortest_key_wait_ns;
    const speed_t speed = cfgetispeed(&modes);
    for (const LineSpeed& slow : slow_speeds)
        if (slow.speed == speed)
            return characters_waited_for * bits_per_character * second_ns / slow.bits_per_second;
    return shortest_key_wait_ns;
}

// Adds decoded codes to the ring.
void add_codes(const DecodedKey& key) {
    for (int i = 0; i < key.count; ++i) {
        keyboard.codes[(keyboard.code_start + keyboard.code_count) % ring_room] = key.codes[i];
        ++keyboard.code_count;
    }
}

// Passes a report of the cursor's position that the decoder took on to the
// terminal, which asked for it; no key comes of it.
void pass_on_report() {
    if (keyboard.decoder.reported_row == 0) return;
    Terminal::note_cursor_report(keyboard.decoder.reported_row, keyboard.decoder.reported_column);
    keyboard.decoder.reported_row = 0;
    keyboard.decoder.reported_column = 0;
}

// Decodes the bytes held into codes while the ring has room for a whole key.
void decode_held() {
    while (keyboard.byte_count > 0 && keyboard.code_count + 2 <= ring_room) {
        DecodedKey key = decode_key(keyboard.decoder, keyboard.bytes + keyboard.byte_start, keyboard.byte_count,
                                    keyboard.charset);
        keyboard.byte_start += key.consumed;
        keyboard.byte_count -= key.consumed;
        pass_on_report();
        add_codes(key);
    }
    if (keyboard.byte_count == 0) keyboard.byte_start = 0;
}

// Reads what the input holds, once the wait has said it is readable, and
// decodes it. An end of file or a read error ends the input, and whatever is
// held is settled, so an ESC typed last is still the ESC key.
void read_input() {
    ssize_t n = ::read(keyboard.fd, keyboard.bytes, sizeof keyboard.bytes);
    if (n > 0) {
        keyboard.byte_start = 0;
        keyboard.byte_count = static_cast<std::size_t>(n);
        keyboard.last_input_ns = monotonic_ns();
        decode_held();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        keyboard.ended = true;
        add_codes(settle_key(keyboard.decoder));
    }
}

}  // namespace

void Keyboard::start(int input_fd, const Charset& charset) {
    keyboard = KeyboardState{};
    keyboard.fd = input_fd;
    keyboard.charset = charset;
    keyboard.key_wait_ns = key_wait_for(input_fd);
    if (keyboard.key_wait_ns > keyboard.paste_wait_ns) keyboard.paste_wait_ns = keyboard.key_wait_ns;
    if (input_fd < 0) keyboard.ended = true;
}

int Keyboard::key_waiting() { return keyboard.code_count > 0 || keyboard.ended ? 1 : 0; }

int Keyboard::read_key() {
    while (Keyboard::key_waiting() == 0) Keyboard::wait_for_key_until(monotonic_ns() + second_ns);
    if (keyboard.code_count == 0) return key_input_ended;
    int code = keyboard.codes[keyboard.code_start];
    keyboard.code_start = (keyboard.code_start + 1) % ring_room;
    --keyboard.code_count;
    decode_held();
    return code;
}

// While the decoder holds what more may follow, the wait ends at the key wait
// (in a paste, the paste's wait) after the last bytes came, if that is
// sooner, and settles them then.
void Keyboard::wait_for_key_until(long deadline_ns) {
    while (Keyboard::key_waiting() == 0) {
        const bool rest_awaited = decoder_waits(keyboard.decoder);
        const bool in_paste = keyboard.decoder.mode == DecoderMode::paste;
        const long settle_ns = keyboard.last_input_ns + (in_paste ? keyboard.paste_wait_ns : keyboard.key_wait_ns);
        const long until = rest_awaited && settle_ns < deadline_ns ? settle_ns : deadline_ns;
        const Terminal::WaitOutcome outcome = Terminal::wait_readable(keyboard.fd, until);
        if (outcome == Terminal::WaitOutcome::job_signal) return;
        if (outcome == Terminal::WaitOutcome::input_ready) {
            read_input();
            continue;
        }
        if (rest_awaited && monotonic_ns() >= settle_ns) add_codes(settle_key(keyboard.decoder));
        if (until == deadline_ns) return;
    }
}
