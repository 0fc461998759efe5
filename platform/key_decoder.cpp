// The key decoder: bytes from a terminal in, PC key codes out. Knows the
// cursor, editing and function key sequences of xterm, rxvt and the Linux
// console, UTF-8, and the bytes of a one-byte character set. Every control
// sequence and control string a terminal may send (CSI, SS3, OSC, DCS, SOS, PM,
// APC, mouse reports, in their 7-bit and 8-bit forms) is taken whole and
// dropped unless it is a key, so no part of one reaches the program as keys.
#include "key_decoder.h"

#include <algorithm>

#include "cp437.h"

namespace {

constexpr unsigned char esc = 0x1B;
constexpr unsigned char bel = 0x07;

// How a key sequence starts: ESC [ (CSI), ESC O (SS3), or ESC [ [ (the Linux
// console's F1-F5).
enum class Introducer : unsigned char { csi, ss3, linux_csi };

// One key sequence. number is the first parameter, 0 for none; any further
// parameters (xterm's modifiers, as in ESC [ 1 ; 5 A) are ignored, so a
// modified key is the same key.
struct KeySequence {
    Introducer introducer;
    int number;
    char final_byte;
    unsigned char scan;
};

constexpr Introducer csi = Introducer::csi;
constexpr Introducer ss3 = Introducer::ss3;
constexpr Introducer linux_csi = Introducer::linux_csi;

constexpr KeySequence key_sequences[] = {
    // introducer  number  final  scan     key        sent by
    {csi,          0,      'A',   72},  // Up        xterm, rxvt, Linux
    {csi,          0,      'B',   80},  // Down
    {csi,          0,      'C',   77},  // Right
    {csi,          0,      'D',   75},  // Left
    {csi,          0,      'H',   71},  // Home      xterm
    {csi,          0,      'F',   79},  // End       xterm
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
    {csi,          0,      'R',   61},  // F3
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

// A decoded key of one code.
DecodedKey one_code(std::size_t consumed, int code) { return {DecodeStatus::complete, consumed, {code, 0}, 1}; }

// A decoded key that has no character code: 0, then the scan code.
DecodedKey scan_code(std::size_t consumed, int scan) { return {DecodeStatus::complete, consumed, {0, scan}, 2}; }

// Bytes taken and dropped.
DecodedKey swallowed(std::size_t consumed) { return {DecodeStatus::complete, consumed, {0, 0}, 0}; }

// Bytes that may still become a key: wait for more, or when idle drop them.
// Given a whole window of them, the window is dropped, so no sequence can hold
// the keyboard for ever.
DecodedKey unfinished(std::size_t length, bool idle) {
    if (length >= decode_window) return swallowed(decode_window);
    if (idle) return swallowed(length);
    return {DecodeStatus::partial, 0, {0, 0}, 0};
}

// The scan code of a sequence in the table, or 0 when it is not there.
int scan_of(Introducer introducer, int number, char final_byte) {
    for (const KeySequence& key : key_sequences)
        if (key.introducer == introducer && key.number == number && key.final_byte == final_byte) return key.scan;
    return 0;
}

// The result of decoding one UTF-8 character: valid (point set), invalid
// (point -1, consumed the bytes to drop), or unfinished (consumed 0).
struct Utf8Result {
    std::size_t consumed;
    char32_t point;
    bool valid;
};

// Decodes the UTF-8 character at the front of bytes. An invalid one (an
// overlong form, a surrogate, a point beyond U+10FFFF) is dropped with the
// continuation bytes its lead byte announces, so none of them is taken for a
// C1 control; a byte that is no continuation ends it early and starts the next key.
Utf8Result decode_utf8(const unsigned char* bytes, std::size_t length) {
    unsigned char lead = bytes[0];
    std::size_t size;
    char32_t point;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // the range of a valid second byte; none when low > high
    if (lead >= 0xC0 && lead <= 0xDF) {
        size = 2;
        point = lead & 0x1F;
        if (lead < 0xC2) low = 0xC0;  // only overlong forms
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        point = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        size = 4;
        point = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        if (lead > 0xF4) low = 0xC0;
    } else {
        return {1, 0, false};
    }
    bool valid = true;
    for (std::size_t i = 1; i < size; ++i) {
        if (i >= length) return {0, 0, false};
        unsigned char next = bytes[i];
        if (next < 0x80 || next > 0xBF) return {i, 0, false};
        if (i == 1 && (next < low || next > high)) valid = false;
        point = (point << 6) | (next & 0x3F);
    }
    return {size, valid ? point : 0, valid};
}

// What a control introduces: a control sequence (CSI, SS3), a control string
// ended by ST or BEL (OSC, DCS, SOS, PM, APC), the string terminator ST on its
// own, or nothing that takes more bytes (any other C1 control).
enum class Control : unsigned char { none, csi_sequence, ss3_sequence, control_string, terminator, other };

// A control at the front of the input and its size in bytes; size 0 while the
// bytes seen may still become one.
struct ControlStart {
    Control kind;
    std::size_t size;
};

// What the C1 control 0x80-0x9F introduces.
Control c1_control(unsigned char c) {
    switch (c) {
    case 0x9B: return Control::csi_sequence;
    case 0x8F: return Control::ss3_sequence;
    case 0x90: case 0x98: case 0x9D: case 0x9E: case 0x9F: return Control::control_string;
    case 0x9C: return Control::terminator;
    default: return Control::other;
    }
}

// The 8-bit C1 control that starts bytes, if any: in UTF-8 the raw byte or its
// two-byte encoding U+0080-U+009F; in a one-byte set a byte 0x80-0x9F that the
// set does not take as a character.
ControlStart c1_at(const unsigned char* bytes, std::size_t length, const Charset& charset) {
    unsigned char first = bytes[0];
    bool c1_byte = first >= 0x80 && first <= 0x9F;
    if (!charset.utf8) {
        if (c1_byte && charset.input[first] < 0) return {c1_control(first), 1};
        return {Control::none, 1};
    }
    if (c1_byte) return {c1_control(first), 1};
    if (first != 0xC2) return {Control::none, 1};
    if (length < 2) return {Control::none, 0};
    if (bytes[1] >= 0x80 && bytes[1] <= 0x9F) return {c1_control(bytes[1]), 2};
    return {Control::none, 1};
}

// What a 7-bit control, ESC and the byte after it, introduces.
Control escape_control(unsigned char second) {
    switch (second) {
    case '[': return Control::csi_sequence;
    case 'O': return Control::ss3_sequence;
    case ']': case 'P': case 'X': case '^': case '_': return Control::control_string;
    case '\\': return Control::terminator;
    default: return Control::none;
    }
}

// A UTF-8 character: its code-page-437 code, or dropped when there is none.
DecodedKey decode_character(const unsigned char* bytes, std::size_t length, bool idle) {
    Utf8Result character = decode_utf8(bytes, length);
    if (character.consumed == 0) return unfinished(length, idle);
    if (!character.valid) return swallowed(character.consumed);
    int code = cp437_from_unicode(character.point);
    if (code < 0) return swallowed(character.consumed);
    return one_code(character.consumed, code);
}

// Reads the parameters of a sequence, bytes[start..end): the first number, or
// 0 when there is none. Returns -1 for anything but digits, ';' and ':', which
// no key sequence in the table has (private markers, intermediates).
int first_number(const unsigned char* bytes, std::size_t start, std::size_t end) {
    int number = 0;
    bool in_first = true;
    for (std::size_t i = start; i < end; ++i) {
        unsigned char c = bytes[i];
        if (c >= '0' && c <= '9') {
            // Large numbers name no key; keep them large without overflowing.
            if (in_first && number < 10000) number = number * 10 + (c - '0');
        } else if (c == ';' || c == ':') {
            in_first = false;
        } else {
            return -1;
        }
    }
    return number;
}

// True when bytes[start..end) is a single number: rxvt's shifted editing and
// function keys end such a number with '$', which in any other sequence is an
// intermediate byte (as in the mode report ESC [ ? 1 ; 2 $ y).
bool rxvt_number(const unsigned char* bytes, std::size_t start, std::size_t end) {
    if (start == end) return false;
    for (std::size_t i = start; i < end; ++i)
        if (bytes[i] < '0' || bytes[i] > '9') return false;
    return true;
}

// The key of a whole sequence ended by final_at, or nothing when the table has none.
DecodedKey sequence_key(const unsigned char* bytes, std::size_t start, std::size_t final_at, Introducer introducer) {
    int number = first_number(bytes, start, final_at);
    if (number < 0) return swallowed(final_at + 1);
    char key = static_cast<char>(bytes[final_at]);
    if (introducer == Introducer::ss3) {
        number = 0;  // SS3 parameters are only modifiers
    } else if ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z')) {
        if (number == 1) number = 0;  // xterm's ESC [ 1 ; 5 A is a modified ESC [ A
    } else if (key == '$' || key == '^' || key == '@') {
        key = '~';  // rxvt's shifted and controlled forms of ESC [ n ~
    }
    int scan = scan_of(introducer, number, key);
    return scan != 0 ? scan_code(final_at + 1, scan) : swallowed(final_at + 1);
}

// A CSI or SS3 sequence of any length; start is the index of its first byte
// after the introducer: parameters and intermediates (0x20-0x3F), then a final
// byte (0x40-0x7E). A byte that cannot be part of a sequence ends it early:
// what came before is dropped and that byte starts the next key.
DecodedKey decode_sequence(const unsigned char* bytes, std::size_t length, bool idle, Introducer introducer,
                           std::size_t start) {
    const std::size_t end = std::min(length, decode_window);
    for (std::size_t i = start; i < end; ++i) {
        unsigned char c = bytes[i];
        bool rxvt_final = introducer == Introducer::csi && c == '$' && rxvt_number(bytes, start, i);
        if (c >= 0x20 && c <= 0x3F && !rxvt_final) continue;
        if (!rxvt_final && (c < 0x40 || c > 0x7E)) return swallowed(i);
        // An X10 mouse report, ESC [ M, carries three more bytes of any value.
        if (introducer == Introducer::csi && c == 'M' && i == start)
            return length >= i + 4 ? swallowed(i + 4) : unfinished(length, idle);
        return sequence_key(bytes, start, i, introducer);
    }
    return unfinished(length, idle);
}

// A CSI: the Linux console's F1-F5 (CSI [ and a letter) or any other sequence.
DecodedKey decode_csi(const unsigned char* bytes, std::size_t length, bool idle, std::size_t start) {
    if (start >= length) return unfinished(length, idle);
    if (bytes[start] != '[') return decode_sequence(bytes, length, idle, Introducer::csi, start);
    if (start + 1 >= length) return unfinished(length, idle);
    unsigned char letter = bytes[start + 1];
    if (letter < 0x40 || letter > 0x7E) return swallowed(start + 1);
    int scan = scan_of(Introducer::linux_csi, 0, static_cast<char>(letter));
    return scan != 0 ? scan_code(start + 2, scan) : swallowed(start + 2);
}

// A control string (OSC, DCS, SOS, PM, APC) from start, dropped whole up to and
// with its end: BEL, ST (ESC \ or the C1 ST). Any other ESC ends it too and
// starts the next key, so a string cut short cannot swallow what follows. In
// UTF-8 the string's characters are stepped over whole, so the last byte of
// one is never taken for the C1 ST.
DecodedKey decode_string(const unsigned char* bytes, std::size_t length, bool idle, const Charset& charset,
                         std::size_t start) {
    const std::size_t end = std::min(length, decode_window);
    for (std::size_t i = start; i < end; ++i) {
        unsigned char c = bytes[i];
        if (c == bel) return swallowed(i + 1);
        if (c == esc) {
            if (i + 1 >= length) break;
            return bytes[i + 1] == '\\' ? swallowed(i + 2) : swallowed(i);
        }
        if (c < 0x80) continue;
        ControlStart control = c1_at(bytes + i, length - i, charset);
        if (control.size == 0) break;
        if (control.kind == Control::terminator) return swallowed(i + control.size);
        if (control.kind == Control::none && charset.utf8) {
            Utf8Result character = decode_utf8(bytes + i, length - i);
            if (character.consumed == 0) break;
            i += character.consumed - 1;
        } else {
            i += control.size - 1;
        }
    }
    return unfinished(length, idle);
}

// A control of size bytes at the front of the input, and what it introduces.
DecodedKey decode_control(const unsigned char* bytes, std::size_t length, bool idle, const Charset& charset,
                          ControlStart control) {
    switch (control.kind) {
    case Control::csi_sequence: return decode_csi(bytes, length, idle, control.size);
    case Control::ss3_sequence: return decode_sequence(bytes, length, idle, Introducer::ss3, control.size);
    case Control::control_string: return decode_string(bytes, length, idle, charset, control.size);
    default: return swallowed(control.size);  // ST alone, or a C1 control of its own
    }
}

// Bytes starting with ESC: the ESC key, a control, or an Alt-modified key.
DecodedKey decode_escape(const unsigned char* bytes, std::size_t length, bool idle, const Charset& charset) {
    if (length == 1) return idle ? one_code(1, 27) : DecodedKey{DecodeStatus::partial, 0, {0, 0}, 0};
    unsigned char second = bytes[1];
    if (second == esc) return one_code(1, 27);  // no sequence starts ESC ESC; the second may
    Control control = escape_control(second);
    if (control != Control::none) return decode_control(bytes, length, idle, charset, {control, 2});
    // Alt with a key: ESC and the whole character after it are dropped.
    if (second < 0x80) return swallowed(2);
    ControlStart c1 = c1_at(bytes + 1, length - 1, charset);
    if (c1.size == 0) return unfinished(length, idle);
    if (c1.kind != Control::none) return one_code(1, 27);  // as with ESC ESC, the control starts the next key
    if (!charset.utf8) return swallowed(2);
    Utf8Result character = decode_utf8(bytes + 1, length - 1);
    if (character.consumed == 0) return unfinished(length, idle);
    return swallowed(1 + character.consumed);
}

// A byte 0x80-0xFF of a one-byte set: the code it stands for, or dropped.
DecodedKey decode_one_byte(unsigned char byte, const Charset& charset) {
    int code = charset.input[byte];
    return code >= 0 ? one_code(1, code) : swallowed(1);
}

}  // namespace

// Decodes the first key of the bytes: controls, characters, or a single byte.
DecodedKey decode_key(const unsigned char* bytes, std::size_t length, bool idle, const Charset& charset) {
    unsigned char first = bytes[0];
    if (first == esc) return decode_escape(bytes, length, idle, charset);
    if (first >= 0x80) {
        ControlStart control = c1_at(bytes, length, charset);
        if (control.size == 0) return unfinished(length, idle);
        if (control.kind != Control::none) return decode_control(bytes, length, idle, charset, control);
        return charset.utf8 ? decode_character(bytes, length, idle) : decode_one_byte(first, charset);
    }
    if (first == '\r' || first == '\n') return one_code(1, 13);
    if (first == 0x7F || first == 0x08) return one_code(1, 8);
    // A NUL byte (Ctrl-@) would read as the first half of a two-code key; the PC
    // gives Ctrl-@ as 0 and scan code 3, so it is given the same way.
    if (first == 0) return scan_code(1, 3);
    return one_code(1, first);
}
