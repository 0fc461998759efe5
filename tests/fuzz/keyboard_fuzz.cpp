// Fuzzes the real keyboard and width probe reading streams of keys whose
// codes are known (key_streams.h) from a pipe, typed in UTF-8 or ISO 8859-1.
// The stream is written in its arrivals, with the pauses between them against
// an escape time set by ESCDELAY: none, one well inside the escape time, one
// that outlasts it, in a paste a gap longer than the escape time, or after a
// paste that lost its end marker one that outlasts the paste's wait for it.
// The clock is a stand-in (keyboard_stand_ins.h) that moves only while the
// keyboard waits with nothing to read, so a pause costs no real time and
// every run is timed alike.
//
// The codes read must be exactly those of the keys and pauses, in order,
// however the keyboard's buffer and ring of codes fill and wrap. The width
// probe went out as the stream began, is still on its way, or was never sent,
// and its decision must follow the rule written here from the stream's
// answers and the moments they came. Then the writing end is closed with the
// reading end still open, so the keyboard meets a real end of file wherever
// the stream stopped, inside a key too: it must settle what it holds and tell
// the end of input at once, without waiting, after the last code, and at
// every read after it.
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
#include "keyboard_stand_ins.h"
#include "terminal_output.h"
#include "wait.h"
#include "width_probe.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "keyboard_fuzz: %s\n", what);
    std::abort();
}

// The escape time, set through ESCDELAY: long, so that a few long pauses
// take an answer to the width probe past its second.
constexpr const char* escape_time_ms = "300";
constexpr long escape_time_ns = 300'000'000;
// A short pause is a tenth of the shortest escape time the keyboard takes;
// a long one lasts the escape time and a margin from the moment the
// keyboard has read all that was written.
constexpr long short_pause_ns = 5'000'000;
constexpr long long_pause_margin_ns = escape_time_ns / 4;
// A paste whose end marker was lost is over after a second without input;
// a gap in a paste is longer than the escape time, and ends nothing.
constexpr long paste_pause_ns = second_ns + long_pause_margin_ns;
constexpr long paste_gap_ns = (escape_time_ns + second_ns) / 2;

// How the width probe stands as the stream begins.
enum class Probe { gone_out, on_its_way, not_sent };

// The rule of the probe's answer: the probe's glyph is on row 2, column 1, so
// the answer has the cursor on row 2, and in column 3 when the terminal drew
// the glyph two cells wide. The first report on that row that comes while the
// answer is awaited answers it: while the probe is on its way, or within a
// second of its having gone out.
constexpr int probe_row = 2;
constexpr int two_cells_on = 3;
constexpr long answer_patience_ns = second_ns;

// True when the stream's answers, each come at the moment its arrival was
// written, make the terminal one that draws the glyphs two cells wide.
bool found_wide_by_rule(Probe probe, long gone_out_ns, const std::vector<Arrival>& arrivals,
                        const std::vector<long>& came_ns) {
    if (probe == Probe::not_sent) return false;
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        const bool awaited = probe == Probe::on_its_way || came_ns[i] <= gone_out_ns + answer_patience_ns;
        if (awaited && arrivals[i].report.row == probe_row) return arrivals[i].report.column == two_cells_on;
    }
    return false;
}

// Sends the width probe as the display does after its first frame, and when
// it has gone out, has the terminal take it now.
void send_probe(Probe probe) {
    static ShownTerminal shown{};
    static const ScreenCells now{};
    WidthProbe::start(probe != Probe::not_sent);
    std::string out;
    WidthProbe::append(shown, now, out, 0);
    if (probe == Probe::gone_out) WidthProbe::note_output_taken(static_cast<long long>(out.size()));
}

// A stream as long as the fuzzer makes it: a pause costs no real time.
constexpr StreamLimits limits{100'000, 100'000};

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

// Lets the keyboard read and decode until the clock reaches deadline_ns,
// taking the codes as they come.
void spend_until(long deadline_ns, std::vector<int>& codes) {
    for (;;) {
        if (take_waiting(codes)) fail("the input ended before the writing end was closed");
        if (monotonic_ns() >= deadline_ns) return;
        Wait::for_key_until(deadline_ns);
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
    Wait::for_key_until(monotonic_ns());
}

// A pause of pause_ns as the keyboard sees it: counted from when it has read
// the last bytes.
void pause_after_reading(int read_end, long pause_ns, std::vector<int>& codes) {
    while (!pipe_empty(read_end)) let_keyboard_read(codes);
    spend_until(monotonic_ns() + pause_ns, codes);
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
    setenv("ESCDELAY", escape_time_ms, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Charset& charset = input.ConsumeBool() ? latin1_charset() : utf8_charset();
    const auto probe = static_cast<Probe>(input.ConsumeIntegralInRange<int>(0, 2));
    const KeyStream stream = make_key_stream(input, charset, limits);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0 || fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) fail("no pipe");
    stand_in_clock_reset();
    send_probe(probe);
    const long gone_out_ns = monotonic_ns();
    Keyboard::start(ends[0], charset);
    std::vector<int> codes;
    std::vector<long> came_ns;
    for (const Arrival& arrival : stream.arrivals) {
        write_all(ends[1], arrival.bytes, codes);
        came_ns.push_back(monotonic_ns());
        if (arrival.pause_after == Pause::short_pause) spend_until(monotonic_ns() + short_pause_ns, codes);
        if (arrival.pause_after == Pause::long_pause)
            pause_after_reading(ends[0], escape_time_ns + long_pause_margin_ns, codes);
        if (arrival.pause_after == Pause::paste_gap) pause_after_reading(ends[0], paste_gap_ns, codes);
        if (arrival.pause_after == Pause::paste_pause) pause_after_reading(ends[0], paste_pause_ns, codes);
    }
    close(ends[1]);

    // The end of file: every code still to come, then the end of input, all
    // with no time passing, as nothing more can come.
    const long closed_ns = monotonic_ns();
    while (!take_waiting(codes)) {
        Wait::for_key_until(closed_ns + second_ns);
        if (monotonic_ns() != closed_ns) fail("the end of input was waited for");
    }
    for (int i = 0; i < reads_after_end; ++i)
        if (Keyboard::key_waiting() == 0 || Keyboard::read_key() != key_input_ended)
            fail("a read after the end does not tell the end of input");
    close(ends[0]);
    if (codes != stream.codes) {
        print_stream(stream, codes);
        fail("the codes are not those of the keys and pauses");
    }
    if (WidthProbe::found_wide() != found_wide_by_rule(probe, gone_out_ns, stream.arrivals, came_ns))
        fail("the width probe's decision is not the rule's");
    return 0;
}
