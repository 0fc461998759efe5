// Streams of keys whose codes are known, shared by the decoder and keyboard
// fuzz targets, and the checked calls of the decoder.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <vector>

#include "charset.h"
#include "key_decoder.h"

// One arrival of bytes: the bytes, and whether a pause follows them.
struct Arrival {
    std::vector<unsigned char> bytes;
    bool pause_after;
};

// The character sets the key targets type in: UTF-8 and ISO 8859-1.
const Charset& utf8_charset();
const Charset& latin1_charset();

// A stream built from known keys of the character set, split at fuzzed
// points, with a pause after a fuzzed choice of keys (always after a lone
// ESC), and the codes it must give.
struct KeyStream {
    std::vector<Arrival> arrivals;
    std::vector<int> codes;
};
KeyStream make_key_stream(FuzzedDataProvider& input, const Charset& charset);

// Decodes one key; aborts when the result breaks the decoder's contract.
DecodedKey checked_decode(KeyDecoder& decoder, const unsigned char* bytes, std::size_t length,
                          const Charset& charset);

// Settles what the decoder holds after a pause; aborts when the result breaks the contract.
DecodedKey checked_settle(KeyDecoder& decoder);

// The codes of a whole stream decoded at once, with no pause before its end.
std::vector<int> decode_whole(const std::vector<unsigned char>& stream, const Charset& charset);
