// Turns the bytes a terminal sends into PC key codes. Pure: no I/O, no clock.
// The decoder is a state machine fed the bytes as they come: what it has seen
// of an unfinished sequence, string or paste is its state, kept in a few
// fields, so that any of them, of any length, may come in any number of pieces.
#pragma once

#include <cstddef>

#include "charset.h"

// Where the decoder stands between two bytes.
enum class DecoderMode : unsigned char {
    ground,          // between keys
    after_cr,        // a CR was Enter: an LF or NUL right after it is part of that Enter
    escape,          // after ESC: the ESC key, a control, or Alt with a key
    sequence,        // in a control sequence (CSI, SS3): parameters up to the final byte
    linux_key,       // after CSI [: a letter names one of the Linux console's F1-F5
    mouse_report,    // after CSI M: an X10 mouse report's three bytes of any value
    control_string,  // in an OSC, DCS, SOS, PM or APC string, dropped up to BEL or ST
    string_escape,   // an ESC in a control string: ST when a backslash follows
    paste,           // between the markers of a bracketed paste: text, not keys
};

// How a key sequence begins: ESC [ or CSI (0x9B), ESC O or SS3 (0x8F), or
// CSI [ (the Linux console's F1-F5).
enum class Introducer : unsigned char { csi, ss3, linux_csi };

// The decoder's state. Value-initialised, it stands between keys.
struct KeyDecoder {
    DecoderMode mode = DecoderMode::ground;

    // A UTF-8 character under way: the continuation bytes still to come, the
    // range the next one must fall in to be valid, and the bits so far.
    int utf8_left = 0;
    unsigned char utf8_low = 0x80;
    unsigned char utf8_high = 0xBF;
    bool utf8_valid = true;
    char32_t utf8_point = 0;

    // The control sequence under way.
    Introducer introducer = Introducer::csi;
    int numbers[2] = {0, 0};  // its first two parameters, 0 where none was given (a report of
                              // the cursor's position, ESC [ row ; column R, carries both)
    int parameter = 0;        // which parameter the digits go to: 1 after the first ';'
    int length = 0;           // parameter bytes so far, counted up to a cap
    bool only_numbers = true;  // nothing but digits, ';' and ':' so far
    bool only_digits = true;   // nothing but digits so far
    int mouse_left = 0;       // bytes of a mouse report still to come

    // In a paste: how many bytes of its end marker, ESC [ 201 ~, came last.
    int paste_matched = 0;

    // The last report of the cursor's position taken (ESC [ row ; column R),
    // kept for the keyboard to pass on; row 0 while there is none. A report
    // of row 1 is never noted: F3 with a modifier sends the same bytes.
    int reported_row = 0;
    int reported_column = 0;
};

// A key that decoding completed: one character code, or 0 followed by a scan
// code, or what a paste gives (key_paste, then each of its digits and colons
// as key_paste plus the character); count 0 when the bytes completed none.
struct DecodedKey {
    std::size_t consumed;  // bytes taken from the front of the input
    int codes[2];
    int count;
};

// Takes bytes from the front of bytes[0..length), typed in the given
// character set, until they complete a key, and returns it with the bytes it
// took; when the bytes run out first, all of them are taken (count 0) and the
// decoder holds what they began. Control sequences and strings that are no
// key are taken whole and give nothing. Between ESC [ 200 ~ and ESC [ 201 ~
// the bytes are pasted text, not keys.
DecodedKey decode_key(KeyDecoder& decoder, const unsigned char* bytes, std::size_t length, const Charset& charset);

// True while the bytes taken may be the start of a longer sequence, or of an
// Enter of two bytes, or while a paste is under way: the keyboard then waits
// a moment for more (its key wait, longer in a paste) before it settles them.
bool decoder_waits(const KeyDecoder& decoder);

// Settles what the decoder holds when no more bytes came within the key wait:
// a lone ESC is the ESC key, anything unfinished is dropped, and a paste whose
// end marker never came is over. The decoder then stands between keys.
DecodedKey settle_key(KeyDecoder& decoder);
