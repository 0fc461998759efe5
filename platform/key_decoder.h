// Turns the bytes a terminal sends into PC key codes. Pure: no I/O, no clock.
#pragma once

#include <cstddef>

#include "charset.h"

enum class DecodeStatus {
    complete,  // a key (count 1 or 2 codes) or a swallowed sequence (count 0)
    partial,   // the bytes may be the start of a longer sequence: wait for more
};

struct DecodedKey {
    DecodeStatus status;
    std::size_t consumed;  // bytes taken from the front of the input
    int codes[2];          // a character code, or 0 followed by a scan code
    int count;             // how many of codes hold a key; 0 for a swallowed sequence
};

// The most bytes decode_key waits to see at once: given this many it never
// answers partial, so a buffer of this size always makes progress. A sequence
// or string that has not ended within this many bytes is dropped that far.
constexpr std::size_t decode_window = 4096;

// Decodes the first key of bytes[0..length), typed in the given character set.
// length is at least 1. With idle set no more bytes are coming soon, so a lone
// ESC is the ESC key and an unfinished sequence is swallowed.
DecodedKey decode_key(const unsigned char* bytes, std::size_t length, bool idle, const Charset& charset);
