// Fuzzes the key decoder the way the keyboard drives it: bytes arrive in
// chunks of any size, a buffer of limited room holds what is read, keys are
// decoded while they are complete, and an unfinished sequence either waits for
// more bytes or, after a pause, is decoded as idle. Every key must be codes 0 to
// 255, every complete decode must take at least one byte and no more than it
// was given, an idle decode must never be partial, and a lone ESC must stay
// ESC. A stream that never paused must give the same keys however it was split.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "key_decoder.h"

namespace {

constexpr std::size_t buffer_room = 256;  // as much as the keyboard holds undecoded
constexpr int esc = 27;

[[noreturn]] void fail() { std::abort(); }

// The keyboard's side of the decoder: what has been read but not decoded, and
// the codes given so far.
struct Feed {
    unsigned char bytes[buffer_room];
    std::size_t count = 0;
    std::vector<int> codes;
    bool paused = false;  // an idle decode happened before the end of the stream
};

// Checks one decode of bytes[0..length) and returns it.
DecodedKey checked_decode(const unsigned char* bytes, std::size_t length, bool idle) {
    static const Charset utf8 = charset_named("UTF-8");
    DecodedKey key = decode_key(bytes, length, idle, utf8);
    if (key.status == DecodeStatus::partial) {
        if (idle) fail();  // an idle decode must settle the bytes
        return key;
    }
    if (key.status != DecodeStatus::complete) fail();
    if (key.consumed < 1 || key.consumed > length) fail();
    if (key.count < 0 || key.count > 2) fail();
    for (int i = 0; i < key.count; ++i)
        if (key.codes[i] < 0 || key.codes[i] > 255) fail();
    if (key.count == 2 && key.codes[0] != 0) fail();  // two codes are 0 and a scan code
    if (idle && length == 1 && bytes[0] == esc && (key.count != 1 || key.codes[0] != esc)) fail();
    return key;
}

// Decodes the held bytes while keys are complete; with idle, decodes them all.
void drain(Feed& feed, bool idle) {
    while (feed.count > 0) {
        DecodedKey key = checked_decode(feed.bytes, feed.count, idle);
        if (key.status == DecodeStatus::partial) return;
        for (int i = 0; i < key.count; ++i) feed.codes.push_back(key.codes[i]);
        feed.count -= key.consumed;
        std::memmove(feed.bytes, feed.bytes + key.consumed, feed.count);
    }
}

// Moves arrived bytes into the buffer as room allows and decodes them. A full
// buffer that holds only a partial sequence is settled as idle, as the
// keyboard does once its escape wait runs out.
void take_arrived(Feed& feed, const std::vector<unsigned char>& arrived, std::size_t& taken) {
    while (taken < arrived.size()) {
        std::size_t room = buffer_room - feed.count;
        std::size_t n = arrived.size() - taken < room ? arrived.size() - taken : room;
        std::memcpy(feed.bytes + feed.count, arrived.data() + taken, n);
        feed.count += n;
        taken += n;
        drain(feed, false);
        if (feed.count == buffer_room) {
            drain(feed, true);
            feed.paused = true;
        }
    }
}

// The keys of the whole stream decoded at once, with no pause before its end.
std::vector<int> decode_whole(const std::vector<unsigned char>& stream) {
    std::vector<int> codes;
    std::size_t start = 0;
    bool idle = false;
    while (start < stream.size()) {
        DecodedKey key = checked_decode(stream.data() + start, stream.size() - start, idle);
        if (key.status == DecodeStatus::partial) {
            idle = true;
            continue;
        }
        for (int i = 0; i < key.count; ++i) codes.push_back(key.codes[i]);
        start += key.consumed;
    }
    return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Feed feed;
    std::vector<unsigned char> stream;  // every byte, in order
    std::size_t taken = 0;
    // The chunk sizes and pauses come from the back of the input, the bytes from the front.
    while (input.remaining_bytes() > 0) {
        std::size_t chunk = input.ConsumeIntegralInRange<std::size_t>(1, 24);
        bool pause_after = input.ConsumeIntegralInRange<int>(0, 7) == 0;
        std::vector<unsigned char> bytes = input.ConsumeBytes<unsigned char>(chunk);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
        take_arrived(feed, stream, taken);
        if (pause_after && input.remaining_bytes() > 0) {
            drain(feed, true);
            feed.paused = true;
        }
    }
    drain(feed, true);
    if (feed.count != 0) fail();

    if (!feed.paused && feed.codes != decode_whole(stream)) fail();
    return 0;
}
