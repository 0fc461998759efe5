// Fuzzes the key decoder with streams of keys whose codes are known: the
// terminals' cursor, editing and function keys with modifiers, controls,
// code-page-437 letters in UTF-8 or ISO 8859-1, 8-bit controls, a lone ESC, Alt-keys, reports, strings and
// unknown sequences. The bytes arrive split at fuzzed points, with fuzzed
// pauses between keys, and are fed to the decoder the way the keyboard does:
// a buffer of limited room, complete keys decoded at once, an unfinished
// sequence left for more bytes until a pause. The codes must be exactly
// those of the keys, a sequence that stands for no key giving nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "key_streams.h"

namespace {

constexpr std::size_t buffer_room = decode_window;  // as much as the keyboard holds undecoded

// The keyboard's side of the decoder: what has been read but not decoded, and
// the codes given so far.
struct Feed {
    const Charset& charset;
    unsigned char bytes[buffer_room];
    std::size_t count = 0;
    std::vector<int> codes;
};

// Decodes the held bytes while keys are complete; with idle, decodes them all.
void drain(Feed& feed, bool idle) {
    while (feed.count > 0) {
        DecodedKey key = checked_decode(feed.bytes, feed.count, idle, feed.charset);
        if (key.status == DecodeStatus::partial) return;
        feed.codes.insert(feed.codes.end(), key.codes, key.codes + key.count);
        feed.count -= key.consumed;
        std::memmove(feed.bytes, feed.bytes + key.consumed, feed.count);
    }
}

// Moves arrived bytes into the buffer as room allows and decodes them.
void take(Feed& feed, const std::vector<unsigned char>& arrived) {
    std::size_t taken = 0;
    while (taken < arrived.size()) {
        std::size_t n = std::min(arrived.size() - taken, buffer_room - feed.count);
        std::memcpy(feed.bytes + feed.count, arrived.data() + taken, n);
        feed.count += n;
        taken += n;
        drain(feed, false);
        if (feed.count == buffer_room) drain(feed, true);  // the keyboard's escape wait runs out
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Charset& charset = input.ConsumeBool() ? latin1_charset() : utf8_charset();
    KeyStream stream = make_key_stream(input, charset);
    Feed feed{charset, {}, 0, {}};
    for (const Arrival& arrival : stream.arrivals) {
        take(feed, arrival.bytes);
        if (arrival.pause_after) drain(feed, true);
    }
    drain(feed, true);
    if (feed.count != 0) std::abort();
    if (feed.codes != stream.codes) {
        std::fprintf(stderr, "key_decoder_fuzz: the codes are not those of the keys\n");
        std::abort();
    }
    return 0;
}
