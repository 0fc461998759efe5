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
    after_cr,        // a CR was Enter: an LF or NUL next, however late, is part of that Enter
    escape,          // after ESC: a sequence or a string begins, or else it was the ESC key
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

// The bytes of the terminal's signal keys (its VINTR, VQUIT and VSUSP
// characters), -1 for a key the terminal does not have.
struct SignalBytes {
    int interrupt = -1;
    int quit = -1;
    int suspend = -1;
};

// The decoder's state. Value-initialised, it stands between keys and knows no
// signal keys. Its fields are the decoder's own: others use the functions below.
struct KeyDecoder {
    SignalBytes signal_bytes{};  // kept when the decoder is settled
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
    bool escaped = false;     // begun with ESC, not with an 8-bit control
    int numbers[2] = {0, 0};  // its first two parameters, 0 where none was given (a report of
                              // the cursor's position, ESC [ row ; column R, carries both)
    int parameter = 0;        // which parameter the digits go to: 1 after the first ';'
    int length = 0;           // parameter bytes so far, counted up to a cap
    bool only_numbers = true;  // nothing but digits, ';' and ':' so far
    bool only_digits = true;   // nothing but digits so far
    int mouse_left = 0;       // bytes of a mouse report still to come

    // The character after ESC that began the sequence or string under way,
    // while nothing has followed it; 0 otherwise.
    int introduced_by = 0;

    // In a paste: how many starts its end markers have yet to close (a paste
    // inside a paste counts), and how much of a marker came last.
    int paste_depth = 0;
    int paste_marker = 0;
};

// Which of the terminal's signal keys a typed byte was.
enum class SignalKey : unsigned char { none, interrupt, quit, suspend };

// Where a report of the cursor's position (ESC [ row ; column R) has the
// cursor; row 0 for none.
struct CursorReport {
    int row;
    int column;
};

// What decoding completed: a key (one character code, or 0 followed by a scan
// code, or what a paste gives: key_paste, then each of its digits and colons
// as key_paste plus the character), a signal key typed, or a report of the
// cursor's position; count 0 and neither of the others when the bytes
// completed nothing.
struct DecodedKey {
    std::size_t consumed;  // bytes taken from the front of the input
    int codes[2];
    int count;
    SignalKey signal_key;
    CursorReport report;
};

// From now on, the bytes that stand for the terminal's signal keys when they
// are typed between keys (in a paste they are text).
void decoder_take_signal_bytes(KeyDecoder& decoder, SignalBytes bytes);

// Takes bytes from the front of bytes[0..length), typed in the given
// character set, until they complete a key, a signal key or a report, and
// returns it with the bytes it took; when the bytes run out first, all of
// them are taken (count 0) and the decoder holds what they began. An ESC held
// from before that the first byte shows to be the ESC key (with the one
// character that followed it, when the byte is a control that cuts a
// sequence short) is given with nothing taken: that byte starts the next
// key. Control sequences and strings that are no key are taken whole and
// give nothing. From ESC [ 200 ~ (or CSI 200 ~) to the end marker that
// closes it, ESC [ 201 ~ or CSI 201 ~, the bytes are pasted text, not keys;
// a start marker inside a paste opens one more, which its own end marker
// closes.
DecodedKey decode_key(KeyDecoder& decoder, const unsigned char* bytes, std::size_t length, const Charset& charset);

// What the decoder waits for before what it holds is settled.
enum class DecoderWait : unsigned char {
    nothing,  // it stands between keys
    escape,   // the rest of a key, a string or a character: the escape time
    paste,    // the rest of a paste: its end marker, or a long pause
};

DecoderWait decoder_wait(const KeyDecoder& decoder);

// True while the decoder waits for anything: the keyboard then waits a moment
// for more before it settles what is held.
bool decoder_waits(const KeyDecoder& decoder);

// Settles what the decoder holds when no more bytes came in time: a lone ESC
// is the ESC key, and so is an ESC that only its sequence's or string's first
// character followed, which is a key too (Alt with a key, as a terminal or
// tmux sends it); anything else unfinished is dropped, and a paste whose end
// marker never came is over. The decoder then stands between keys, or still
// after the CR of an Enter, whose LF or NUL may yet come.
DecodedKey settle_key(KeyDecoder& decoder);
