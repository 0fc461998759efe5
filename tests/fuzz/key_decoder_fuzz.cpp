// Fuzzes the key decoder with streams of keys whose codes are known: the
// terminals' cursor, editing and function keys with modifiers, controls,
// code-page-437 letters in UTF-8 or ISO 8859-1, 8-bit controls, a lone ESC, Alt-keys, reports, strings and
// unknown sequences. The bytes arrive split at fuzzed points, with fuzzed
// pauses between keys, and are fed to the decoder the way the keyboard does:
// complete keys decoded at once, an unfinished sequence held for more bytes
// until a pause. The codes must be exactly those of the keys, a sequence that
// stands for no key giving nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "key_streams.h"

namespace {

// The keyboard's side of the decoder: its state and the codes given so far.
struct Feed {
    const Charset& charset;
    KeyDecoder decoder{};
    std::vector<int> codes;
};

// Decodes arrived bytes as the keyboard does: every key as soon as it is whole.
void take(Feed& feed, const std::vector<unsigned char>& arrived) {
    std::size_t taken = 0;
    while (taken < arrived.size()) {
        DecodedKey key = checked_decode(feed.decoder, arrived.data() + taken, arrived.size() - taken, feed.charset);
        feed.codes.insert(feed.codes.end(), key.codes, key.codes + key.count);
        taken += key.consumed;
    }
}

// A pause longer than the key wait: what is held is settled.
void pause(Feed& feed) {
    DecodedKey key = checked_settle(feed.decoder);
    feed.codes.insert(feed.codes.end(), key.codes, key.codes + key.count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Charset& charset = input.ConsumeBool() ? latin1_charset() : utf8_charset();
    KeyStream stream = make_key_stream(input, charset);
    Feed feed{charset, {}, {}};
    for (const Arrival& arrival : stream.arrivals) {
        take(feed, arrival.bytes);
        if (arrival.pause_after) pause(feed);
    }
    pause(feed);
    if (feed.codes != stream.codes) {
        std::fprintf(stderr, "key_decoder_fuzz: the codes are not those of the keys\n");
        std::abort();
    }
    return 0;
}
