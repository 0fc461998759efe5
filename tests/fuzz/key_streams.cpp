// Known-key streams and the checked decoder calls of the key fuzz targets.
#include "key_streams.h"

#include <cstdlib>

#include "charset.h"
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

DecodedKey checked_decode(const unsigned char* bytes, std::size_t length, bool idle, const Charset& charset) {
    DecodedKey key = decode_key(bytes, length, idle, charset);
    if (key.status == DecodeStatus::partial) {
        if (idle) std::abort();  // an idle decode must settle the bytes
        return key;
    }
    if (key.consumed < 1 || key.consumed > length || key.count < 0 || key.count > 2) std::abort();
    for (int i = 0; i < key.count; ++i)
        if (key.codes[i] < 0 || key.codes[i] > 255) std::abort();
    return key;
}

std::vector<int> decode_whole(const std::vector<unsigned char>& stream, const Charset& charset) {
    std::vector<int> codes;
    std::size_t start = 0;
    bool idle = false;
    while (start < stream.size()) {
        DecodedKey key = checked_decode(stream.data() + start, stream.size() - start, idle, charset);
        if (key.status == DecodeStatus::partial) {
            idle = true;
            continue;
        }
        codes.insert(codes.end(), key.codes, key.codes + key.count);
        start += key.consumed;
    }
    return codes;
}
