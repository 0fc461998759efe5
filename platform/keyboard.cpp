// The keyboard, read from the descriptor it is started on. Bytes are decoded
// into PC key codes as they arrive. When they stop where more may follow, the
// rest is waited for a moment before what is held is settled: after an ESC
// or inside a sequence for the escape time (so a lone ESC is the ESC key),
// in a paste until its end marker or a pause of a second.
//
// The terminal's signal keys come as bytes (raw mode reads them so, so that
// in a paste they are text): typed, they send their signal as the terminal
// would have.
#include "keyboard.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "clock.h"
#include "width_probe.h"

namespace {

// The most bytes read at once.
constexpr std::size_t read_room = 4096;

// The escape time: how long the rest of a key, a string or a character is
// waited for. ESCDELAY, as terminal programs take it, may lengthen it, never
// shorten it below what the line needs: this long, and on a slow line the
// time a few characters take, since there the bytes of one key come apart.
constexpr long shortest_escape_time_ns = 50'000'000;
constexpr long longest_escdelay_ms = 10'000;
constexpr long characters_waited_for = 4;
constexpr long bits_per_character = 10;  // a start bit, eight data bits, a stop bit

// The line speeds at which four characters take longer than the shortest escape time.
struct LineSpeed {
    speed_t speed;
    long bits_per_second;
};
constexpr LineSpeed slow_speeds[] = {{B50, 50},   {B75, 75},   {B110, 110}, {B134, 134},
                                     {B150, 150}, {B200, 200}, {B300, 300}, {B600, 600}};

// A paste whose end marker never comes (lost on the way, or cut off by a
// terminal) ends when no byte has come for this long, or for the escape time
// when that is longer: the gaps a slow link leaves inside a paste do not end
// it, and the user's typing after a lost marker is lost for a moment only.
constexpr long shortest_paste_pause_ns = second_ns;

constexpr std::size_t ring_room = 8;  // decoded codes not yet read

struct KeyboardState {
    int fd = -1;                 // the input; none until started
    const Charset* charset = nullptr;  // what the typed bytes are in
    KeyDecoder decoder{};
    long escape_time_ns = shortest_escape_time_ns;
    long paste_pause_ns = shortest_paste_pause_ns;
    long last_input_ns = 0;      // when bytes last came
    unsigned char bytes[read_room];  // read but not yet decoded, from byte_start
    std::size_t byte_start = 0;
    std::size_t byte_count = 0;
    int codes[ring_room];        // decoded but not yet read
    std::size_t code_start = 0;
    std::size_t code_count = 0;
    SignalKey signal_key = SignalKey::none;  // typed, not yet acted on
    bool ended = false;          // the input has reached its end or failed
    bool dropping = false;       // what is decoded is dropped: the run is ending or stopping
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

// What the line needs between the bytes of one key: the time four characters
// take at its speed when it is a slow terminal line, but never less than the
// shortest escape time.
long line_floor_ns(int fd) {
    termios modes{};
    if (tcgetattr(fd, &modes) != 0) return shortest_escape_time_ns;
    const speed_t speed = cfgetispeed(&modes);
    for (const LineSpeed& slow : slow_speeds)
        if (slow.speed == speed)
            return characters_waited_for * bits_per_character * second_ns / slow.bits_per_second;
    return shortest_escape_time_ns;
}

// Adds decoded codes to the ring, unless they are being dropped.
void add_codes(const DecodedKey& key) {
    if (keyboard.dropping) return;
    for (int i = 0; i < key.count; ++i) {
        keyboard.codes[(keyboard.code_start + keyboard.code_count) % ring_room] = key.codes[i];
        ++keyboard.code_count;
    }
}

// Takes what decoding gave: codes for the ring, a report of the cursor's
// position for the width probe, a signal key to act on once the read is done.
void take_decoded(const DecodedKey& key) {
    add_codes(key);
    if (key.report.row != 0) WidthProbe::take_report(key.report);
    if (key.signal_key != SignalKey::none && !keyboard.dropping) keyboard.signal_key = key.signal_key;
}

// Decodes the bytes held into codes while the ring has room for a whole key;
// a typed signal key stops it, so that what follows waits until it is acted on.
void decode_held() {
    while (keyboard.byte_count > 0 && keyboard.code_count + 2 <= ring_room && keyboard.signal_key == SignalKey::none) {
        DecodedKey key = decode_key(keyboard.decoder, keyboard.bytes + keyboard.byte_start, keyboard.byte_count,
                                    *keyboard.charset);
        keyboard.byte_start += key.consumed;
        keyboard.byte_count -= key.consumed;
        take_decoded(key);
    }
    if (keyboard.byte_count == 0) keyboard.byte_start = 0;
}

// The signal a signal key stands for.
int signal_of(SignalKey key) {
    switch (key) {
    case SignalKey::interrupt: return SIGINT;
    case SignalKey::quit: return SIGQUIT;
    case SignalKey::suspend: case SignalKey::none: break;
    }
    return SIGTSTP;
}

// True when the program would end by the signal, or stop by it: its action
// is not to ignore it.
bool takes_signal(int signal_number) {
    struct sigaction action {};
    return sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler != SIG_IGN;
}

}  // namespace

void Keyboard::start(int input_fd, const Charset& charset, SignalBytes signal_bytes) {
    keyboard = KeyboardState{};
    keyboard.fd = input_fd;
    keyboard.charset = &charset;
    keyboard.escape_time_ns = std::max(line_floor_ns(input_fd), escdelay_ns());
    keyboard.paste_pause_ns = std::max(shortest_paste_pause_ns, keyboard.escape_time_ns);
    decoder_take_signal_bytes(keyboard.decoder, signal_bytes);
    if (input_fd < 0) keyboard.ended = true;
}

void Keyboard::take_signal_bytes(SignalBytes signal_bytes) {
    decoder_take_signal_bytes(keyboard.decoder, signal_bytes);
}

int Keyboard::input() { return keyboard.fd; }

int Keyboard::key_waiting() { return keyboard.code_count > 0 || keyboard.ended ? 1 : 0; }

int Keyboard::read_key() {
    if (keyboard.code_count == 0) return key_input_ended;
    int code = keyboard.codes[keyboard.code_start];
    keyboard.code_start = (keyboard.code_start + 1) % ring_room;
    --keyboard.code_count;
    decode_held();
    return code;
}

bool Keyboard::input_ended() { return keyboard.ended; }

// An end of file or a read error ends the input, and whatever is held is
// settled, so an ESC typed last is still the ESC key.
void Keyboard::read_input() {
    ssize_t n = ::read(keyboard.fd, keyboard.bytes, sizeof keyboard.bytes);
    if (n > 0) {
        keyboard.byte_start = 0;
        keyboard.byte_count = static_cast<std::size_t>(n);
        keyboard.last_input_ns = monotonic_ns();
        decode_held();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        keyboard.ended = true;
        Keyboard::settle();
    }
}

long Keyboard::settle_at_ns() {
    switch (decoder_wait(keyboard.decoder)) {
    case DecoderWait::nothing: return 0;
    case DecoderWait::escape: return keyboard.last_input_ns + keyboard.escape_time_ns;
    case DecoderWait::paste: return keyboard.last_input_ns + keyboard.paste_pause_ns;
    }
    return 0;
}

void Keyboard::settle() { take_decoded(settle_key(keyboard.decoder)); }

bool Keyboard::in_paste() { return !keyboard.ended && decoder_wait(keyboard.decoder) == DecoderWait::paste; }

// Starting to drop also decodes what is held, so that it is dropped too;
// what was decoded before stays.
void Keyboard::drop_keys(bool dropping) {
    keyboard.dropping = dropping;
    if (dropping) decode_held();
}

bool Keyboard::signal_key_typed() { return keyboard.signal_key != SignalKey::none; }

bool Keyboard::signal_key_ends_program() {
    const int signal_number = signal_of(keyboard.signal_key);
    return signal_number != SIGTSTP && takes_signal(signal_number);
}

// A stop comes to the wait as any stop does, which reads what the shell must
// not get then.
void Keyboard::act_on_signal_key() {
    const int signal_number = signal_of(keyboard.signal_key);
    keyboard.signal_key = SignalKey::none;
    const pid_t group = tcgetpgrp(keyboard.fd);
    if (group > 0)
        kill(-group, signal_number);
    else
        raise(signal_number);
    decode_held();
}
