// Fuzzes the real keyboard reading streams of keys whose codes are known
// (key_streams.h) from a pipe, typed in UTF-8 or ISO 8859-1. The stream is
// written in its arrivals, with the pauses between them made in real time
// against a key wait set by ESCDELAY: none, one well inside the key wait, or
// one that outlasts it. The codes read must be exactly those of the keys
// and pauses, in order, however the keyboard's buffer and ring of codes fill
// and wrap. Then the writing end is closed with the reading end still open,
// so the keyboard meets a real end of file: it must tell the end of input
// at once, after the last code, and at every read after it.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "clock.h"
#include "key_streams.h"
#include "keyboard.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "keyboard_fuzz: %s\n", what);
    std::abort();
}

// The key wait, set through ESCDELAY: the shortest there is (ESCDELAY only
// lengthens the escape time, never below 50 ms), so that a pause longer
// than it costs as little as it can.
constexpr const char* key_wait_ms = "50";
constexpr long key_wait_ns = 50'000'000;
// A short pause is well inside the key wait; a long one lasts the key wait
// and a margin from the moment the keyboard has read all that was written.
constexpr long short_pause_ns = 200'000;
constexpr long long_pause_margin_ns = key_wait_ns / 4;
// How long the end of input may take to be told.
constexpr long end_told_within_ns = second_ns;

// Every run's keys and long pauses are bounded: a long pause is real time.
constexpr StreamLimits limits{200, 6};

constexpr int reads_after_end = 3;

// Takes the codes that are waiting, without waiting; true when one of them
// told the end of input.
bool take_waiting(std::vector<int>& codes) {
    while (Keyboard::key_waiting() != 0) {
        const int code = Keyboard::read_key();
        if (code == key_input_ended) return true;
        codes.push_back(code);
    }
    return false;
}

// Lets the keyboard read and decode until the monotonic clock reaches
// deadline_ns, taking the codes as they come.
void spend_until(long deadline_ns, std::vector<int>& codes) {
    for (;;) {
        if (take_waiting(codes)) fail("the input ended before the writing end was closed");
        if (monotonic_ns() >= deadline_ns) return;
        Keyboard::wait_for_key_until(deadline_ns);
    }
}

// True once the keyboard has read every byte written to the pipe.
bool pipe_empty(int read_end) {
    int unread = 0;
    if (ioctl(read_end, FIONREAD, &unread) != 0) fail("cannot look into the pipe");
    return unread == 0;
}

// Lets the keyboard read once what the pipe holds, taking the codes that
// were waiting first: it reads only when none is.
void let_keyboard_read(std::vector<int>& codes) {
    if (take_waiting(codes)) fail("the input ended before the writing end was closed");
    Keyboard::wait_for_key_until(monotonic_ns());
}

// A pause longer than the key wait, as the keyboard sees it: counted from
// when it has read the last bytes, however late that was.
void long_pause(int read_end, std::vector<int>& codes) {
    while (!pipe_empty(read_end)) let_keyboard_read(codes);
    spend_until(monotonic_ns() + key_wait_ns + long_pause_margin_ns, codes);
}

// Writes all the bytes into the pipe, which does not block: when it is full
// (a pipe may hold as little as a page) the keyboard reads some first.
void write_all(int fd, const std::vector<unsigned char>& bytes, std::vector<int>& codes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EAGAIN) {
            let_keyboard_read(codes);
            continue;
        }
        if (n <= 0) fail("cannot write to the pipe");
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("ESCDELAY", key_wait_ms, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Charset& charset = input.ConsumeBool() ? latin1_charset() : utf8_charset();
    const KeyStream stream = make_key_stream(input, charset, limits);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0 || fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) fail("no pipe");
    Keyboard::start(ends[0], charset);
    std::vector<int> codes;
    // A pause meant to be shorter than the key wait that the machine made
    // longer (the target was not run for a while) may have settled a key:
    // such a run shows nothing certain, and its codes are not compared.
    bool timing_sure = true;
    for (const Arrival& arrival : stream.arrivals) {
        write_all(ends[1], arrival.bytes, codes);
        const long written_ns = monotonic_ns();
        if (arrival.pause_after == Pause::long_pause) {
            long_pause(ends[0], codes);
            continue;
        }
        if (arrival.pause_after == Pause::short_pause) spend_until(written_ns + short_pause_ns, codes);
        if (monotonic_ns() - written_ns >= key_wait_ns) timing_sure = false;
    }
    close(ends[1]);

    // The end of file: every code still to come, then the end of input.
    const long end_deadline_ns = monotonic_ns() + end_told_within_ns;
    while (!take_waiting(codes)) {
        if (monotonic_ns() >= end_deadline_ns) fail("the end of input was not told");
        Keyboard::wait_for_key_until(end_deadline_ns);
    }
    for (int i = 0; i < reads_after_end; ++i)
        if (Keyboard::key_waiting() == 0 || Keyboard::read_key() != key_input_ended)
            fail("a read after the end does not tell the end of input");
    close(ends[0]);
    if (timing_sure && codes != stream.codes) fail("the codes are not those of the keys and pauses");
    return 0;
}
