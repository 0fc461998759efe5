// Known-key streams and the checked decoder calls of the key fuzz targets.
#include "key_streams.h"

#include <cstdlib>

#include "charset.h"
#include "keyboard.h"
#include "model.h"

const Charset& utf8_charset() {
    static const Charset charset = charset_named("UTF-8");
    return charset;
}

const Charset& latin1_charset() {
    static const Charset charset = charset_named("ISO-8859-1");
    return charset;
}

KeyStream make_key_stream(FuzzedDataProvider& input, const Charset& charset) {
    const std::vector<KnownKey>& keys = known_keys(charset.utf8);
    KeyStream stream;
    while (input.remaining_bytes() > 0) {
        const KnownKey& key = keys[input.ConsumeIntegralInRange<std::size_t>(0, keys.size() - 1)];
        std::size_t split = input.ConsumeIntegralInRange<std::size_t>(0, key.bytes.size());
        bool pause = key.needs_pause || input.ConsumeIntegralInRange<int>(0, 7) == 0;
        const auto* bytes = reinterpret_cast<const unsigned char*>(key.bytes.data());
        const std::size_t length = key.bytes.size();
        if (split == 0 || split == length) split = length;
        else stream.arrivals.push_back({{bytes, bytes + split}, false});
        stream.arrivals.push_back({{bytes + (split == length ? 0 : split), bytes + length}, pause});
        stream.codes.insert(stream.codes.end(), key.codes.begin(), key.codes.end());
    }
    return stream;
}

namespace {

// Aborts unless the key holds one code 0-255, or 0 and a scan code, or what
// a paste gives (key_paste, or a pasted digit or colon), or nothing.
void check_codes(const DecodedKey& key) {
    if (key.count < 0 || key.count > 2) std::abort();
    for (int i = 0; i < key.count; ++i) {
        const int code = key.codes[i];
        const bool pasted = code == key_paste || (code >= key_paste + '0' && code <= key_paste + ':');
        if ((code < 0 || code > 255) && !(key.count == 1 && pasted)) std::abort();
    }
}

}  // namespace

DecodedKey checked_decode(KeyDecoder& decoder, const unsigned char* bytes, std::size_t length,
                          const Charset& charset) {
    DecodedKey key = decode_key(decoder, bytes, length, charset);
    if (key.consumed < 1 || key.consumed > length) std::abort();
    if (key.count == 0 && key.consumed != length) std::abort();  // bytes left over though no key was complete
    check_codes(key);
    return key;
}

DecodedKey checked_settle(KeyDecoder& decoder) {
    DecodedKey key = settle_key(decoder);
    check_codes(key);
    if (decoder_waits(decoder)) std::abort();  // a settled decoder stands between keys
    return key;
}

std::vector<int> decode_whole(const std::vector<unsigned char>& stream, const Charset& charset) {
    KeyDecoder decoder;
    std::vector<int> codes;
    std::size_t start = 0;
    while (start < stream.size()) {
        DecodedKey key = checked_decode(decoder, stream.data() + start, stream.size() - start, charset);
        codes.insert(codes.end(), key.codes, key.codes + key.count);
        start += key.consumed;
    }
    DecodedKey last = checked_settle(decoder);
    codes.insert(codes.end(), last.codes, last.codes + last.count);
    return codes;
}
