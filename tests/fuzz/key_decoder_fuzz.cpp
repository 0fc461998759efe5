// Fuzzes the key decoder with streams of keys whose codes are known: the
// terminals' cursor, editing and function keys with modifiers, controls, the
// Enters of one and two bytes, code-page-437 letters in UTF-8 or ISO 8859-1,
// 8-bit controls, a lone ESC, Alt-keys, ESC sequences a control cuts short,
// reports, strings, unknown sequences, pastes and answers to a request for
// the cursor's position (key_streams.h). The bytes arrive cut at fuzzed
// points, inside keys too, and may end inside a key; they are fed to the
// decoder the way the keyboard does: complete keys decoded at once, and what
// is unfinished held for more bytes until a pause longer than the key wait,
// or the end, settles it. The codes must be exactly those the stream's keys
// and pauses give, and the reports of the cursor's position taken exactly
// those of its whole answers.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "key_streams.h"

namespace {

// A stream as long as the fuzzer makes it; the decoder has no clock, so a
// pause costs nothing.
constexpr StreamLimits limits{100'000, 100'000};

// The keyboard's side of the decoder: its state and the codes given so far.
struct Feed {
    const Charset& charset;
    KeyDecoder decoder{};
    std::vector<int> codes;
    std::vector<CursorAt> reports;
};

// Decodes arrived bytes as the keyboard does: every key as soon as it is whole.
void take(Feed& feed, const std::vector<unsigned char>& arrived) {
    std::size_t taken = 0;
    while (taken < arrived.size()) {
        DecodedKey key = checked_decode(feed.decoder, arrived.data() + taken, arrived.size() - taken, feed.charset);
        feed.codes.insert(feed.codes.end(), key.codes, key.codes + key.count);
        if (const CursorAt report = report_of(key); report.row != 0) feed.reports.push_back(report);
        taken += key.consumed;
    }
}

// A pause longer than the key wait, or the end of input: what is held is settled.
void settle(Feed& feed) {
    DecodedKey key = checked_settle(feed.decoder);
    feed.codes.insert(feed.codes.end(), key.codes, key.codes + key.count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Charset& charset = input.ConsumeBool() ? latin1_charset() : utf8_charset();
    input.ConsumeIntegralInRange<int>(0, 2);  // how the keyboard target sends the probe: both read a seed alike
    KeyStream stream = make_key_stream(input, charset, limits);
    Feed feed{charset, {}, {}, {}};
    for (const Arrival& arrival : stream.arrivals) {
        take(feed, arrival.bytes);
        // A shorter pause is no pause to the decoder: the keyboard holds on.
        if (arrival.pause_after == Pause::long_pause || arrival.pause_after == Pause::paste_pause) settle(feed);
    }
    settle(feed);
    if (feed.codes != stream.codes) {
        print_stream(stream, feed.codes);
        std::fprintf(stderr, "key_decoder_fuzz: the codes are not those of the keys\n");
        std::abort();
    }
    std::vector<CursorAt> reports;
    for (const Arrival& arrival : stream.arrivals)
        if (arrival.report.row != 0) reports.push_back(arrival.report);
    if (feed.reports != reports) {
        std::fprintf(stderr, "key_decoder_fuzz: the reports taken are not those of the answers\n");
        std::abort();
    }
    return 0;
}
