// The key decoder: bytes from a terminal in, PC key codes out. Knows the
// cursor, editing and function key sequences of xterm, rxvt and the Linux
// console, and UTF-8. Whatever else starts with ESC is taken whole and dropped,
// so the rest of an unknown sequence never reaches the program as keys.
#include "key_decoder.h"

#include "cp437.h"

namespace {

constexpr unsigned char esc = 0x1B;

// The longest escape sequence waited for; longer garbage is dropped in pieces
// of this size, so no byte stream can keep the decoder waiting.
constexpr std::size_t longest_sequence = 32;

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
DecodedKey unfinished(std::size_t length, bool idle) {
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

// Decodes the UTF-8 character at the front of bytes. An invalid one is dropped
// up to the first byte that cannot belong to it, which starts the next key.
Utf8Result decode_utf8(const unsigned char* bytes, std::size_t length) {
    unsigned char lead = bytes[0];
    std::size_t size;
    char32_t point;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        point = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        point = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return {1, 0, false};
    }
    for (std::size_t i = 1; i < size; ++i) {
        if (i >= length) return {0, 0, false};
        unsigned char next = bytes[i];
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return {i, 0, false};
        point = (point << 6) | (next & 0x3F);
    }
    return {size, point, true};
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

// A CSI or SS3 sequence; start is the index of its first parameter byte. A
// byte that cannot be part of a sequence ends it early: what came before is
// dropped and that byte starts the next key.
DecodedKey decode_sequence(const unsigned char* bytes, std::size_t length, bool idle, Introducer introducer,
                           std::size_t start) {
    for (std::size_t i = start; i < length; ++i) {
        if (i >= longest_sequence) return swallowed(longest_sequence);
        unsigned char c = bytes[i];
        // rxvt ends its shifted editing keys with '$', which is otherwise an intermediate byte.
        bool is_final = (c >= 0x40 && c <= 0x7E) || (introducer == Introducer::csi && c == '$');
        if (!is_final) {
            if (c >= 0x20 && c <= 0x3F) continue;
            return swallowed(i);
        }
        int number = first_number(bytes, start, i);
        if (number < 0) return swallowed(i + 1);
        char key = static_cast<char>(c);
        if (introducer == Introducer::ss3) {
            number = 0;  // SS3 parameters are only modifiers
        } else if ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z')) {
            if (number == 1) number = 0;  // xterm's ESC [ 1 ; 5 A is a modified ESC [ A
        } else if (key == '$' || key == '^' || key == '@') {
            key = '~';  // rxvt's shifted and controlled forms of ESC [ n ~
        }
        int scan = scan_of(introducer, number, key);
        return scan != 0 ? scan_code(i + 1, scan) : swallowed(i + 1);
    }
    return unfinished(length, idle);
}

// Bytes starting with ESC: the ESC key, a key sequence, or an Alt-modified key.
DecodedKey decode_escape(const unsigned char* bytes, std::size_t length, bool idle) {
    if (length == 1) return idle ? one_code(1, 27) : DecodedKey{DecodeStatus::partial, 0, {0, 0}, 0};
    unsigned char second = bytes[1];
    if (second == esc) return one_code(1, 27);  // no sequence starts ESC ESC; the second may
    if (second == 'O') return decode_sequence(bytes, length, idle, Introducer::ss3, 2);
    if (second == '[') {
        if (length == 2) return unfinished(length, idle);
        if (bytes[2] != '[') return decode_sequence(bytes, length, idle, Introducer::csi, 2);
        if (length == 3) return unfinished(length, idle);
        if (bytes[3] < 0x40 || bytes[3] > 0x7E) return swallowed(3);
        int scan = scan_of(Introducer::linux_csi, 0, static_cast<char>(bytes[3]));
        return scan != 0 ? scan_code(4, scan) : swallowed(4);
    }
    // Alt with a key: ESC and the whole character after it are dropped.
    if (second < 0x80) return swallowed(2);
    Utf8Result character = decode_utf8(bytes + 1, length - 1);
    if (character.consumed == 0) return unfinished(length, idle);
    return swallowed(1 + character.consumed);
}

}  // namespace

// Decodes the first key of the bytes: ESC sequences, UTF-8, or a single byte.
DecodedKey decode_key(const unsigned char* bytes, std::size_t length, bool idle) {
    unsigned char first = bytes[0];
    if (first == esc) return decode_escape(bytes, length, idle);
    if (first >= 0x80) return decode_character(bytes, length, idle);
    if (first == '\r' || first == '\n') return one_code(1, 13);
    if (first == 0x7F || first == 0x08) return one_code(1, 8);
    // A NUL byte (Ctrl-@) would read as the first half of a two-code key; the PC
    // gives Ctrl-@ as 0 and scan code 3, so it is given the same way.
    if (first == 0) return scan_code(1, 3);
    return one_code(1, first);
}
