// Streams of keys whose codes are known, shared by the decoder and keyboard
// fuzz targets, and the checked calls of the decoder.
//
// A stream is made of known keys (model.h) and pastes, cut into arrivals at
// fuzzed points, inside keys too, with a pause after each arrival: none, one
// shorter than the key wait, or one longer. The codes a stream must give
// follow from the keys and from the rule of a pause longer than the key wait,
// written here on its own: what came of an unfinished key before it is
// settled, a lone ESC as the ESC key and anything else dropped whole, and
// what comes after it is typed afresh; only an LF or NUL after a CR is still
// part of its Enter, however long the pause. Pauses inside a paste are never
// that long.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <vector>

#include "charset.h"
#include "key_decoder.h"

// What comes after an arrival before the next one.
enum class Pause : unsigned char {
    none,
    short_pause,  // shorter than the key wait: the bytes still belong together
    long_pause,   // longer than the key wait: what is unfinished is settled
};

// One arrival of bytes, and the pause after it.
struct Arrival {
    std::vector<unsigned char> bytes;
    Pause pause_after;
};

// The character sets the key targets type in: UTF-8 and ISO 8859-1.
const Charset& utf8_charset();
const Charset& latin1_charset();

// A stream and the codes it must give, the end of input settling what the
// last arrival left unfinished, as a long pause does.
struct KeyStream {
    std::vector<Arrival> arrivals;
    std::vector<int> codes;
};

// The most keys and pastes in a stream, and the most long pauses in it: a
// long pause costs the keyboard target real time.
struct StreamLimits {
    std::size_t keys;
    int long_pauses;
};

KeyStream make_key_stream(FuzzedDataProvider& input, const Charset& charset, StreamLimits limits);

// Decodes one key; aborts when the result breaks the decoder's contract.
DecodedKey checked_decode(KeyDecoder& decoder, const unsigned char* bytes, std::size_t length,
                          const Charset& charset);

// Settles what the decoder holds after a pause; aborts when the result breaks the contract.
DecodedKey checked_settle(KeyDecoder& decoder);
