// Streams of keys whose codes are known, shared by the decoder and keyboard
// fuzz targets, and the checked calls of the decoder.
//
// A stream is made of known keys (model.h), pastes and answers to a request
// for the cursor's position, cut into arrivals at fuzzed points, inside keys
// too, with a pause after each arrival: none, one shorter than the key wait,
// or one longer. It may end anywhere, inside a key too: a lone ESC, half a
// sequence or a character, a paste whose end marker never comes. The codes a
// stream must give follow from the keys and from the rule of a pause longer
// than the key wait, written here on its own: what came of an unfinished key
// before it is settled, a lone ESC as the ESC key and anything else dropped
// whole, and what comes after it is typed afresh, but for an LF or a NUL
// right after a CR, which is still part of its Enter however long the pause.
// The end of input settles what is unfinished the same way. A pause inside a
// paste ends nothing, even when it is longer than the key wait (the gaps a
// slow link leaves), but a paste may lose its end marker: then a pause longer
// than a paste waits for it ends the paste, and what comes after it is typed.
//
// An answer is a report of the cursor's position when it is whole, ESC [ (or
// CSI) row ; column R with a row of 2 or more and a column of 1 or more: no
// key, but passed on. With a row of 1 or none, the same form is F3 with a
// modifier (ESC [ 1 ; 2 R is Shift-F3), and with one number or three, or an
// empty or zero column, or a private marker, it is nothing at all. A report
// cut by a long pause, or pasted, is no report.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <vector>

#include "charset.h"
#include "key_decoder.h"
#include "model.h"

// What comes after an arrival before the next one.
enum class Pause : unsigned char {
    none,
    short_pause,  // shorter than the key wait: the bytes still belong together
    long_pause,   // longer than the key wait: what is unfinished is settled
    paste_gap,    // in a paste: longer than the key wait, shorter than a paste waits for its end
    paste_pause,  // after a paste whose end marker was lost: longer than a paste waits for it
};

// One arrival of bytes, the pause after it, and the report of the cursor's
// position its last byte completes (row 0 for none).
struct Arrival {
    std::vector<unsigned char> bytes;
    Pause pause_after;
    CursorAt report{};
};

// The character sets the key targets type in: UTF-8 and ISO 8859-1.
const Charset& utf8_charset();
const Charset& latin1_charset();

// A stream and the codes it must give, the end of input settling what the
// last arrival left unfinished as a long pause does.
struct KeyStream {
    std::vector<Arrival> arrivals;
    std::vector<int> codes;
};

// The most keys and pastes in a stream, and the most long pauses in it.
struct StreamLimits {
    std::size_t keys;
    int long_pauses;
};

KeyStream make_key_stream(FuzzedDataProvider& input, const Charset& charset, StreamLimits limits);

// Writes the stream's arrivals and pauses, the codes it must give and those
// given to stderr, for reading a failed run.
void print_stream(const KeyStream& stream, const std::vector<int>& given);

// Decodes one key; aborts when the result breaks the decoder's contract.
DecodedKey checked_decode(KeyDecoder& decoder, const unsigned char* bytes, std::size_t length,
                          const Charset& charset);

// Settles what the decoder holds after a pause; aborts when the result breaks the contract.
DecodedKey checked_settle(KeyDecoder& decoder);

// The report of the cursor's position a decoding gave; row 0 for none.
CursorAt report_of(const DecodedKey& key);
