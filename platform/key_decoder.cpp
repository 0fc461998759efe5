// The key decoder: bytes from a terminal in, PC key codes out. Knows the
// cursor, editing and function key sequences of xterm, rxvt and the Linux
// console, UTF-8, and the bytes of a one-byte character set. Every control
// sequence and control string a terminal may send (CSI, SS3, OSC, DCS, SOS, PM,
// APC, mouse reports, in their 7-bit and 8-bit forms) is taken whole and
// dropped unless it is a key, so no part of one reaches the program as keys.
// What a bracketed paste sends between its markers is text: its digits and
// colons come marked as pasted and the rest is dropped, so no byte of a paste
// is ever a key.
//
// Decoding goes in two steps. Bytes first make characters: an ASCII byte, an
// 8-bit control (C1: a raw byte 0x80-0x9F, or its UTF-8 form in a UTF-8
// terminal), a character beyond ASCII, or bytes that make no character. Each
// character is then taken by the state machine in the mode the decoder is in;
// the rules of each mode are in its function below, after the key table.
#include "key_decoder.h"

#include "cp437.h"
#include "key_codes.h"

namespace {

constexpr int esc = 0x1B;
constexpr int bel = 0x07;

constexpr Introducer csi = Introducer::csi;
constexpr Introducer ss3 = Introducer::ss3;
constexpr Introducer linux_csi = Introducer::linux_csi;

// The end of a paste; its start is ESC [ 200 ~ (or CSI 200 ~).
constexpr char paste_end[] = "\x1b[201~";
constexpr int paste_end_length = sizeof paste_end - 1;

// One key sequence. number is the first parameter, 0 for none; any further
// parameters (xterm's modifiers, as in ESC [ 1 ; 5 A) are ignored, so a
// modified key is the same key.
struct KeySequence {
    Introducer introducer;
    int number;
    char final_byte;
    unsigned char scan;
};

constexpr KeySequence key_sequences[] = {
    // introducer  number  final  scan     key        sent by
    {csi,          0,      'A',   72},  // Up        xterm, rxvt, Linux
    {csi,          0,      'B',   80},  // Down
    {csi,          0,      'C',   77},  // Right
    {csi,          0,      'D',   75},  // Left
    {csi,          0,      'H',   71},  // Home      xterm
    {csi,          0,      'F',   79},  // End       xterm
    {csi,          0,      'Z',   15},  // Shift-Tab xterm, rxvt, Linux
    {ss3,          0,      'A',   72},  // Up        xterm, cursor keys in application mode
    {ss3,          0,      'B',   80},  // Down
    {ss3,          0,      'C',   77},  // Right
    {ss3,          0,      'D',   75},  // Left
    {ss3,          0,      'H',   71},  // Home
    {ss3,          0,      'F',   79},  // End
    {csi,          0,      'a',   72},  // Shift-Up  rxvt
    {csi,          0,      'b',   80},  // Shift-Down
    {csi,          0,      'c',   77},  // Shift-Right
    {csi,          0,      'd',   75},  // Shift-Left
    {ss3,          0,      'a',   72},  // Ctrl-Up   rxvt
    {ss3,          0,      'b',   80},  // Ctrl-Down
    {ss3,          0,      'c',   77},  // Ctrl-Right
    {ss3,          0,      'd',   75},  // Ctrl-Left
    {csi,          1,      '~',   71},  // Home      Linux, VT220
    {csi,          2,      '~',   82},  // Insert
    {csi,          3,      '~',   83},  // Delete
    {csi,          4,      '~',   79},  // End       Linux, VT220
    {csi,          5,      '~',   73},  // PgUp
    {csi,          6,      '~',   81},  // PgDn
    {csi,          7,      '~',   71},  // Home      rxvt
    {csi,          8,      '~',   79},  // End       rxvt
    {ss3,          0,      'P',   59},  // F1        xterm
    {ss3,          0,      'Q',   60},  // F2
    {ss3,          0,      'R',   61},  // F3
    {ss3,          0,      'S',   62},  // F4
    {csi,          0,      'P',   59},  // F1        xterm with a modifier (ESC [ 1 ; 2 P)
    {csi,          0,      'Q',   60},  // F2
    {csi,          0,      'R',   61},  // F3        (ESC [ 1 ; 2 R; any other row;column R is a cursor report)
    {csi,          0,      'S',   62},  // F4
    {csi,          11,     '~',   59},  // F1        rxvt, VT220
    {csi,          12,     '~',   60},  // F2
    {csi,          13,     '~',   61},  // F3
    {csi,          14,     '~',   62},  // F4
    {csi,          15,     '~',   63},  // F5        xterm, rxvt
    {csi,          17,     '~',   64},  // F6        all
    {csi,          18,     '~',   65},  // F7
    {csi,          19,     '~',   66},  // F8
    {csi,          20,     '~',   67},  // F9
    {csi,          21,     '~',   68},  // F10
    {csi,          23,     '~',   133}, // F11
    {csi,          24,     '~',   134}, // F12
    {linux_csi,    0,      'A',   59},  // F1        Linux
    {linux_csi,    0,      'B',   60},  // F2
    {linux_csi,    0,      'C',   61},  // F3
    {linux_csi,    0,      'D',   62},  // F4
    {linux_csi,    0,      'E',   63},  // F5
};

// The scan code of a sequence in the table, or 0 when it is not there.
int scan_of(Introducer introducer, int number, char final_byte) {
    for (const KeySequence& key : key_sequences)
        if (key.introducer == introducer && key.number == number && key.final_byte == final_byte) return key.scan;
    return 0;
}

// What bytes make before the state machine takes them.
enum class CharacterKind : unsigned char {
    ascii,      // a byte 0x00-0x7F, C0 controls and DEL included
    c1,         // an 8-bit control, 0x80-0x9F
    character,  // a character beyond ASCII: value is its code-page-437 code, or -1 for none
    invalid,    // bytes that make no character (invalid UTF-8): dropped
};

struct Character {
    CharacterKind kind;
    int value;
};

// One byte read towards a character: whether a character is whole, and
// whether the byte must be read again, because it cut an unfinished UTF-8
// character short (which is then invalid) and may start the next one.
struct ByteRead {
    bool whole;
    Character character;
    bool read_again;
};

constexpr ByteRead more_bytes{false, {CharacterKind::invalid, 0}, false};

// A whole character.
ByteRead whole(CharacterKind kind, int value) { return {true, {kind, value}, false}; }

// Starts a UTF-8 character at its lead byte. An invalid one (an overlong
// form, a surrogate, a point beyond U+10FFFF) still takes the continuation
// bytes its lead byte announces, so none of them is taken for a C1 control.
ByteRead start_utf8(KeyDecoder& decoder, unsigned char lead) {
    decoder.utf8_low = 0x80;
    decoder.utf8_high = 0xBF;  // the range of a valid second byte; none when low > high
    decoder.utf8_valid = true;
    if (lead >= 0xC0 && lead <= 0xDF) {
        decoder.utf8_left = 1;
        decoder.utf8_point = lead & 0x1F;
        if (lead < 0xC2) decoder.utf8_low = 0xC0;  // only overlong forms
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        decoder.utf8_left = 2;
        decoder.utf8_point = lead & 0x0F;
        if (lead == 0xE0) decoder.utf8_low = 0xA0;   // no overlong forms
        if (lead == 0xED) decoder.utf8_high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        decoder.utf8_left = 3;
        decoder.utf8_point = lead & 0x07;
        if (lead == 0xF0) decoder.utf8_low = 0x90;
        if (lead == 0xF4) decoder.utf8_high = 0x8F;  // nothing above U+10FFFF
        if (lead > 0xF4) decoder.utf8_low = 0xC0;
    } else {
        return whole(CharacterKind::invalid, 0);  // a continuation byte or 0xF8-0xFF on its own
    }
    return more_bytes;
}

// Takes a continuation byte of the UTF-8 character under way.
ByteRead continue_utf8(KeyDecoder& decoder, unsigned char byte) {
    if (byte < 0x80 || byte > 0xBF) {
        decoder.utf8_left = 0;
        return {true, {CharacterKind::invalid, 0}, true};
    }
    if (byte < decoder.utf8_low || byte > decoder.utf8_high) decoder.utf8_valid = false;
    decoder.utf8_low = 0x80;
    decoder.utf8_high = 0xBF;
    decoder.utf8_point = (decoder.utf8_point << 6) | (byte & 0x3F);
    if (--decoder.utf8_left > 0) return more_bytes;
    if (!decoder.utf8_valid) return whole(CharacterKind::invalid, 0);
    const char32_t point = decoder.utf8_point;
    if (point >= 0x80 && point <= 0x9F) return whole(CharacterKind::c1, static_cast<int>(point));
    return whole(CharacterKind::character, cp437_from_unicode(point));
}

// Reads one byte towards a character. In UTF-8 a raw byte 0x80-0x9F is a C1
// control too; in a one-byte set such a byte is one unless the set takes it
// as a character.
ByteRead read_byte(KeyDecoder& decoder, unsigned char byte, const Charset& charset) {
    if (decoder.utf8_left > 0) return continue_utf8(decoder, byte);
    if (byte < 0x80) return whole(CharacterKind::ascii, byte);
    if (!charset.utf8) {
        if (byte <= 0x9F && charset.input[byte] < 0) return whole(CharacterKind::c1, byte);
        return whole(CharacterKind::character, charset.input[byte]);
    }
    if (byte <= 0x9F) return whole(CharacterKind::c1, byte);
    return start_utf8(decoder, byte);
}

// What taking one character gave: the key it completed (count 0 for none),
// and whether the character must be taken again in the mode it has put the
// decoder in (it ended what came before it, and starts something itself).
struct Step {
    int codes[2];
    int count;
    bool again;
};

constexpr Step nothing{{0, 0}, 0, false};
constexpr Step take_again{{0, 0}, 0, true};

// A key of one code.
Step key(int code) { return {{code, 0}, 1, false}; }

// A key without a character code: 0, then the scan code.
Step scan_key(int scan) { return {{0, scan}, 2, false}; }

// Starts a control sequence after its introducer.
Step begin_sequence(KeyDecoder& decoder, Introducer introducer) {
    decoder.mode = DecoderMode::sequence;
    decoder.introducer = introducer;
    decoder.numbers[0] = decoder.numbers[1] = 0;
    decoder.parameter = 0;
    decoder.length = 0;
    decoder.only_numbers = true;
    decoder.only_digits = true;
    return nothing;
}

// What an 8-bit control starts: a sequence, a string, or nothing more (ST
// alone, or any other C1 control, is dropped).
Step take_c1(KeyDecoder& decoder, int control) {
    switch (control) {
    case 0x9B: return begin_sequence(decoder, csi);
    case 0x8F: return begin_sequence(decoder, ss3);
    case 0x90: case 0x98: case 0x9D: case 0x9E: case 0x9F:
        decoder.mode = DecoderMode::control_string;
        return nothing;
    default: return nothing;
    }
}

// Between keys. CR and LF are Enter, DEL and BS are Backspace. A NUL byte
// (Ctrl-@) would read as the first half of a two-code key; the PC gives
// Ctrl-@ as 0 and scan code 3, so it is given the same way.
Step in_ground(KeyDecoder& decoder, Character c) {
    switch (c.kind) {
    case CharacterKind::c1: return take_c1(decoder, c.value);
    case CharacterKind::character: return c.value >= 0 ? key(c.value) : nothing;
    case CharacterKind::invalid: return nothing;
    case CharacterKind::ascii: break;
    }
    switch (c.value) {
    case esc: decoder.mode = DecoderMode::escape; return nothing;
    case '\r': decoder.mode = DecoderMode::after_cr; return key(13);
    case '\n': return key(13);
    case 0x7F: case 0x08: return key(8);
    case 0: return scan_key(3);
    default: return key(c.value);
    }
}

// After a CR: terminals in newline mode, telnet and terminal servers send
// Enter as CR LF or CR NUL, so either second byte belongs to the Enter
// already given. Anything else starts the next key.
Step after_cr(KeyDecoder& decoder, Character c) {
    decoder.mode = DecoderMode::ground;
    if (c.kind == CharacterKind::ascii && (c.value == '\n' || c.value == 0)) return nothing;
    return take_again;
}

// After ESC. No sequence starts ESC ESC or ESC and a C1 control, so the first
// ESC is the ESC key and what follows starts the next key. Alt with a key
// sends ESC and the key: both are dropped.
Step after_escape(KeyDecoder& decoder, Character c) {
    decoder.mode = DecoderMode::ground;
    if (c.kind == CharacterKind::c1) return {{27, 0}, 1, true};
    if (c.kind != CharacterKind::ascii) return nothing;
    switch (c.value) {
    case esc: decoder.mode = DecoderMode::escape; return key(27);
    case '[': return begin_sequence(decoder, csi);
    case 'O': return begin_sequence(decoder, ss3);
    case ']': case 'P': case 'X': case '^': case '_':
        decoder.mode = DecoderMode::control_string;
        return nothing;
    default: return nothing;  // ESC \ (ST alone), or Alt with a key
    }
}

// Notes a parameter byte: digits go to the first two numbers, which stay
// below 10000 (large numbers name no key), and anything but digits, ';' and
// ':' (a private marker, an intermediate) makes the sequence no key.
void note_parameter_byte(KeyDecoder& decoder, int byte) {
    if (decoder.length < 10000) ++decoder.length;
    if (byte >= '0' && byte <= '9') {
        if (decoder.parameter < 2 && decoder.numbers[decoder.parameter] < 10000)
            decoder.numbers[decoder.parameter] = decoder.numbers[decoder.parameter] * 10 + (byte - '0');
        return;
    }
    decoder.only_digits = false;
    if (byte == ';' || byte == ':')
        ++decoder.parameter;
    else
        decoder.only_numbers = false;
}

// The key of a whole sequence ended by final_byte, or nothing when the table has none.
Step sequence_key(const KeyDecoder& decoder, int final_byte) {
    if (!decoder.only_numbers) return nothing;
    int number = decoder.numbers[0];
    char last = static_cast<char>(final_byte);
    if (decoder.introducer == ss3) {
        number = 0;  // SS3 parameters are only modifiers
    } else if ((last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z')) {
        if (number == 1) number = 0;  // xterm's ESC [ 1 ; 5 A is a modified ESC [ A
    } else if (last == '$' || last == '^' || last == '@') {
        last = '~';  // rxvt's shifted and controlled forms of ESC [ n ~
    }
    int scan = scan_of(decoder.introducer, number, last);
    return scan != 0 ? scan_key(scan) : nothing;
}

// Notes a whole sequence ended by final_byte that reports the cursor's
// position, unless it reports row 1: ESC [ 1 ; 2 R is Shift-F3 as much as a
// report, and is taken for the key.
void note_position_report(KeyDecoder& decoder, int final_byte) {
    if (decoder.introducer != csi || final_byte != 'R' || !decoder.only_numbers || decoder.parameter != 1) return;
    if (decoder.numbers[0] < 2 || decoder.numbers[1] < 1) return;
    decoder.reported_row = decoder.numbers[0];
    decoder.reported_column = decoder.numbers[1];
}

// True when a whole sequence ended by final_byte is the start of a paste.
bool starts_paste(const KeyDecoder& decoder, int final_byte) {
    return decoder.introducer == csi && decoder.only_digits && decoder.numbers[0] == 200 && final_byte == '~';
}

// In a CSI or SS3 sequence of any length: parameters and intermediates
// (0x20-0x3F), then a final byte (0x40-0x7E). rxvt's shifted editing and
// function keys end a single number with '$', which in any other sequence is
// an intermediate (as in the mode report ESC [ ? 1 ; 2 $ y). Right after CSI,
// '[' begins a Linux console key and 'M' an X10 mouse report. Any other
// character ends the sequence early: what came before is dropped and that
// character starts the next key.
Step in_sequence(KeyDecoder& decoder, Character c) {
    if (c.kind != CharacterKind::ascii) {
        decoder.mode = DecoderMode::ground;
        return take_again;
    }
    const int byte = c.value;
    if (decoder.introducer == csi && decoder.length == 0 && byte == '[') {
        decoder.mode = DecoderMode::linux_key;
        return nothing;
    }
    if (decoder.introducer == csi && decoder.length == 0 && byte == 'M') {
        decoder.mode = DecoderMode::mouse_report;
        decoder.mouse_left = 3;
        return nothing;
    }
    const bool rxvt_final = decoder.introducer == csi && byte == '$' && decoder.length > 0 && decoder.only_digits;
    if (byte >= 0x20 && byte <= 0x3F && !rxvt_final) {
        note_parameter_byte(decoder, byte);
        return nothing;
    }
    decoder.mode = DecoderMode::ground;
    if (!rxvt_final && (byte < 0x40 || byte > 0x7E)) return take_again;
    if (starts_paste(decoder, byte)) {
        decoder.mode = DecoderMode::paste;
        decoder.paste_matched = 0;
        return key(key_paste);
    }
    note_position_report(decoder, byte);
    return sequence_key(decoder, byte);
}

// After CSI [: the letter of the Linux console's F1-F5, or the end of nothing.
Step in_linux_key(KeyDecoder& decoder, Character c) {
    decoder.mode = DecoderMode::ground;
    if (c.kind != CharacterKind::ascii || c.value < 0x40 || c.value > 0x7E) return take_again;
    int scan = scan_of(linux_csi, 0, static_cast<char>(c.value));
    return scan != 0 ? scan_key(scan) : nothing;
}

// In a control string, dropped whole up to and with its end: BEL, or ST (ESC
// \ or the C1 ST). In UTF-8 its characters are read whole, so the last byte
// of one is never taken for the C1 ST.
Step in_control_string(KeyDecoder& decoder, Character c) {
    if (c.kind == CharacterKind::ascii && c.value == bel) decoder.mode = DecoderMode::ground;
    if (c.kind == CharacterKind::ascii && c.value == esc) decoder.mode = DecoderMode::string_escape;
    if (c.kind == CharacterKind::c1 && c.value == 0x9C) decoder.mode = DecoderMode::ground;
    return nothing;
}

// After an ESC in a control string: with a backslash it is ST, the end. Any
// other ESC ends the string too and starts the next key, so a string cut
// short cannot swallow what follows.
Step in_string_escape(KeyDecoder& decoder, Character c) {
    if (c.kind == CharacterKind::ascii && c.value == '\\') {
        decoder.mode = DecoderMode::ground;
        return nothing;
    }
    decoder.mode = DecoderMode::escape;
    return take_again;
}

// In a paste, taken byte by byte: no character beyond ASCII has a byte below
// 0x80 (in UTF-8 as in a one-byte set), so digits, colons and the end marker
// are found without reading characters whole. An ESC may begin the end marker;
// when it proves to be none, the ESC and the bytes of the marker that followed
// it are dropped, and the byte that did not match is taken on its own.
Step in_paste(KeyDecoder& decoder, unsigned char byte) {
    if (byte == static_cast<unsigned char>(paste_end[decoder.paste_matched])) {
        if (++decoder.paste_matched == paste_end_length) decoder.mode = DecoderMode::ground;
        return nothing;
    }
    decoder.paste_matched = byte == esc ? 1 : 0;
    if ((byte >= '0' && byte <= '9') || byte == ':') return key(key_paste + byte);
    return nothing;
}

// Takes one character in the decoder's mode.
Step take_in_mode(KeyDecoder& decoder, Character c) {
    switch (decoder.mode) {
    case DecoderMode::ground: return in_ground(decoder, c);
    case DecoderMode::after_cr: return after_cr(decoder, c);
    case DecoderMode::escape: return after_escape(decoder, c);
    case DecoderMode::sequence: return in_sequence(decoder, c);
    case DecoderMode::linux_key: return in_linux_key(decoder, c);
    case DecoderMode::control_string: return in_control_string(decoder, c);
    case DecoderMode::string_escape: return in_string_escape(decoder, c);
    case DecoderMode::mouse_report: case DecoderMode::paste: break;  // take bytes, not characters
    }
    return nothing;
}

// Takes one character, again for as long as a mode passes it on. A character
// taken again either starts a control, is a key of its own, or is dropped, so
// it completes at most one key in all.
Step take_character(KeyDecoder& decoder, Character c) {
    Step result = nothing;
    for (;;) {
        Step step = take_in_mode(decoder, c);
        if (step.count > 0) result = {{step.codes[0], step.codes[1]}, step.count, false};
        if (!step.again) return result;
    }
}

// Takes one byte. A mouse report's bytes and a paste's are taken as they
// are, whatever their value; every other byte goes towards a character.
Step take_byte(KeyDecoder& decoder, unsigned char byte, const Charset& charset) {
    if (decoder.mode == DecoderMode::paste) return in_paste(decoder, byte);
    if (decoder.mode == DecoderMode::mouse_report) {
        if (--decoder.mouse_left == 0) decoder.mode = DecoderMode::ground;
        return nothing;
    }
    ByteRead read = read_byte(decoder, byte, charset);
    if (!read.whole) return nothing;
    Step step = take_character(decoder, read.character);
    // The invalid character a byte cut short is a key in no mode.
    if (read.read_again) return take_byte(decoder, byte, charset);
    return step;
}

}  // namespace

DecodedKey decode_key(KeyDecoder& decoder, const unsigned char* bytes, std::size_t length, const Charset& charset) {
    for (std::size_t i = 0; i < length; ++i) {
        Step step = take_byte(decoder, bytes[i], charset);
        if (step.count > 0) return {i + 1, {step.codes[0], step.codes[1]}, step.count};
    }
    return {length, {0, 0}, 0};
}

// The one rule of waiting: anything but the ground between keys may go on,
// a paste too, which only its end marker or a pause ends.
bool decoder_waits(const KeyDecoder& decoder) {
    return decoder.mode != DecoderMode::ground || decoder.utf8_left > 0;
}

DecodedKey settle_key(KeyDecoder& decoder) {
    const bool lone_escape = decoder.mode == DecoderMode::escape && decoder.utf8_left == 0;
    decoder = KeyDecoder{};
    if (lone_escape) return {0, {27, 0}, 1};
    return {0, {0, 0}, 0};
}
