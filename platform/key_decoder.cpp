// The key decoder: bytes from a terminal in, PC key codes out. Knows the
// cursor, editing and function key sequences of xterm, rxvt and the Linux
// console, UTF-8, and the bytes of a one-byte character set. Every control
// sequence and control string a terminal may send (CSI, SS3, OSC, DCS, SOS, PM,
// APC, mouse reports, in their 7-bit and 8-bit forms) is taken whole and
// dropped unless it is a key, so no part of one reaches the program as keys.
// What a bracketed paste sends between its markers is text: its digits and
// colons come marked as pasted and the rest is dropped, so no byte of a paste
// is ever a key, a signal key included. An ESC that begins no sequence is the
// ESC key, and what follows it a key of its own, so Alt with a key (or an ESC
// that tmux sent together with the next key) is ESC, then that key; so is an
// ESC whose sequence a control character (Enter, say) cuts short.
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

// The paste markers are CSI 200 ~ (the start) and CSI 201 ~ (the end), CSI
// sent as ESC [ or as the 8-bit control. Inside a paste a marker is followed
// through these steps: after ESC, after CSI, after "2", after "20", then after
// "200" or "201".
enum PasteMarker : int { no_marker, marker_escape, marker_csi, marker_2, marker_20, marker_200, marker_201 };

// Pastes inside a paste counted at most; more of them still paste.
constexpr int deepest_paste = 1000;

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

// The keypad in application mode (DECKPAM, which another program may have
// left on) sends ESC O and a letter for each key: its digits and Enter give
// their characters. Its other keys (the operators, the comma and the point)
// stand for nothing the program acts on and give nothing.
struct KeypadKey {
    char final_byte;
    char character;
};

constexpr KeypadKey keypad_keys[] = {
    {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'},
    {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'}, {'M', '\r'},
};

// The character of a keypad key, or 0 when final_byte names none.
int keypad_character(char final_byte) {
    for (const KeypadKey& key : keypad_keys)
        if (key.final_byte == final_byte) return key.character;
    return 0;
}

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

// What taking one character gave: the key, signal key or report it
// completed (count 0 and neither of the others for none), and whether the
// character must be taken again in the mode it has put the decoder in (it
// ended what came before it, and starts something itself). A key complete
// before the byte that showed it (an ESC that began nothing, or one whose
// sequence a control cut short) leaves that byte to be read again, from the
// ground.
struct Step {
    int codes[2];
    int count;
    bool again;
    SignalKey signal_key = SignalKey::none;
    CursorReport report{0, 0};
    bool read_byte_again = false;
};

constexpr Step nothing{{0, 0}, 0, false};
constexpr Step take_again{{0, 0}, 0, true};

// A key of one code.
Step key(int code) { return {{code, 0}, 1, false}; }

// A key without a character code: 0, then the scan code.
Step scan_key(int scan) { return {{0, scan}, 2, false}; }

// True when the step completed anything.
bool completes(const Step& step) {
    return step.count > 0 || step.signal_key != SignalKey::none || step.report.row != 0;
}

// Starts a control sequence after its introducer, sent as ESC and a
// character or as an 8-bit control.
Step begin_sequence(KeyDecoder& decoder, Introducer introducer, bool escaped) {
    decoder.mode = DecoderMode::sequence;
    decoder.introducer = introducer;
    decoder.escaped = escaped;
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
    case 0x9B: return begin_sequence(decoder, csi, false);
    case 0x8F: return begin_sequence(decoder, ss3, false);
    case 0x90: case 0x98: case 0x9D: case 0x9E: case 0x9F:
        decoder.mode = DecoderMode::control_string;
        return nothing;
    default: return nothing;
    }
}

// The signal key a byte typed between keys stands for, if any.
SignalKey signal_key_of(const KeyDecoder& decoder, int byte) {
    if (byte == decoder.signal_bytes.interrupt) return SignalKey::interrupt;
    if (byte == decoder.signal_bytes.quit) return SignalKey::quit;
    if (byte == decoder.signal_bytes.suspend) return SignalKey::suspend;
    return SignalKey::none;
}

// Between keys. A signal key is no key. CR and LF are Enter, DEL and BS are
// Backspace. A NUL byte (Ctrl-@) would read as the first half of a two-code
// key; the PC gives Ctrl-@ as 0 and scan code 3, so it is given the same way.
Step in_ground(KeyDecoder& decoder, Character c) {
    switch (c.kind) {
    case CharacterKind::c1: return take_c1(decoder, c.value);
    case CharacterKind::character: return c.value >= 0 ? key(c.value) : nothing;
    case CharacterKind::invalid: return nothing;
    case CharacterKind::ascii: break;
    }
    if (SignalKey signal = signal_key_of(decoder, c.value); signal != SignalKey::none) {
        Step step = nothing;
        step.signal_key = signal;
        return step;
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
// already given, however late a slow link brings it. Anything else starts
// the next key.
Step after_cr(KeyDecoder& decoder, Character c) {
    decoder.mode = DecoderMode::ground;
    if (c.kind == CharacterKind::ascii && (c.value == '\n' || c.value == 0)) return nothing;
    return take_again;
}

// After ESC, a byte at a time: CSI, SS3 and the control strings begin with
// ESC and one of a few characters, and ESC \\ alone is ST, dropped. Any other
// byte, another ESC or a C1 control too, begins no sequence: the ESC was the
// ESC key, and that byte starts the next key, so Alt with a key, or an ESC
// that tmux sent together with the next key, is ESC, then that key.
Step after_escape(KeyDecoder& decoder, unsigned char byte) {
    decoder.mode = DecoderMode::ground;
    decoder.introduced_by = byte;
    switch (byte) {
    case '[': return begin_sequence(decoder, csi, true);
    case 'O': return begin_sequence(decoder, ss3, true);
    case ']': case 'P': case 'X': case '^': case '_':
        decoder.mode = DecoderMode::control_string;
        return nothing;
    case '\\':
        decoder.introduced_by = 0;
        return nothing;
    default:
        decoder.introduced_by = 0;
        Step step = key(27);
        step.read_byte_again = true;
        return step;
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
        if (int character = keypad_character(last); character != 0) return key(character);
        number = 0;  // SS3 parameters are only modifiers
    } else if ((last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z')) {
        if (number == 1) number = 0;  // xterm's ESC [ 1 ; 5 A is a modified ESC [ A
    } else if (last == '$' || last == '^' || last == '@') {
        last = '~';  // rxvt's shifted and controlled forms of ESC [ n ~
    }
    int scan = scan_of(decoder.introducer, number, last);
    return scan != 0 ? scan_key(scan) : nothing;
}

// True when a whole sequence ended by final_byte reports the cursor's
// position, unless it reports row 1: ESC [ 1 ; 2 R is Shift-F3 as much as a
// report, and is taken for the key.
bool reports_position(const KeyDecoder& decoder, int final_byte) {
    if (decoder.introducer != csi || final_byte != 'R' || !decoder.only_numbers || decoder.parameter != 1) return false;
    return decoder.numbers[0] >= 2 && decoder.numbers[1] >= 1;
}

// True when a whole sequence ended by final_byte is the start of a paste.
bool starts_paste(const KeyDecoder& decoder, int final_byte) {
    return decoder.introducer == csi && decoder.only_digits && decoder.numbers[0] == 200 && final_byte == '~';
}

// What a control character (C0, or DEL) that cuts a sequence short gives:
// terminals send none inside a key's sequence, so after ESC it shows the ESC
// and what followed to have been typed (ESC O and Enter within the escape
// time, or joined by tmux). The ESC is then the ESC key, with the one
// character that followed it when nothing more did, as a pause settles them;
// anything further is dropped, and the control is read again as a key of its
// own. A sequence begun with an 8-bit control is dropped.
Step cut_by_control(const KeyDecoder& decoder, int introduced_by) {
    if (!decoder.escaped) return take_again;
    Step step = introduced_by != 0 ? Step{{esc, introduced_by}, 2, false} : key(esc);
    step.read_byte_again = true;
    return step;
}

// True for a control character: no byte of a sequence.
bool is_control(int byte) { return byte < 0x20 || byte == 0x7F; }

// In a CSI or SS3 sequence of any length: parameters and intermediates
// (0x20-0x3F), then a final byte (0x40-0x7E). rxvt's shifted editing and
// function keys end a single number with '$', which in any other sequence is
// an intermediate (as in the mode report ESC [ ? 1 ; 2 $ y). Right after CSI,
// '[' begins a Linux console key and 'M' an X10 mouse report. A control
// character cuts the sequence short (above); any other character ends it
// early: what came before is dropped and that character starts the next key.
Step in_sequence(KeyDecoder& decoder, Character c) {
    const int introduced_by = decoder.introduced_by;
    decoder.introduced_by = 0;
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
    if (!rxvt_final && is_control(byte)) return cut_by_control(decoder, introduced_by);
    if (starts_paste(decoder, byte)) {
        decoder.mode = DecoderMode::paste;
        decoder.paste_depth = 1;
        decoder.paste_marker = no_marker;
        return key(key_paste);
    }
    if (reports_position(decoder, byte)) {
        Step step = nothing;
        step.report = {decoder.numbers[0], decoder.numbers[1]};
        return step;
    }
    return sequence_key(decoder, byte);
}

// After CSI [: the letter of the Linux console's F1-F5, or the end of nothing.
Step in_linux_key(KeyDecoder& decoder, Character c) {
    decoder.mode = DecoderMode::ground;
    if (c.kind == CharacterKind::ascii && is_control(c.value)) return cut_by_control(decoder, 0);
    if (c.kind != CharacterKind::ascii || c.value < 0x40 || c.value > 0x7E) return take_again;
    int scan = scan_of(linux_csi, 0, static_cast<char>(c.value));
    return scan != 0 ? scan_key(scan) : nothing;
}

// In a control string, dropped whole up to and with its end: BEL, or ST (ESC
// \ or the C1 ST). In UTF-8 its characters are read whole, so the last byte
// of one is never taken for the C1 ST.
Step in_control_string(KeyDecoder& decoder, Character c) {
    decoder.introduced_by = 0;
    if (c.kind == CharacterKind::ascii && c.value == bel) decoder.mode = DecoderMode::ground;
    if (c.kind == CharacterKind::ascii && c.value == esc) decoder.mode = DecoderMode::string_escape;
    if (c.kind == CharacterKind::c1 && c.value == 0x9C) decoder.mode = DecoderMode::ground;
    return nothing;
}

// The step of a paste marker that a character leads to from the step before;
// no_marker when the character is not the marker's next. An ESC or a CSI
// always begins one, so a marker cut short by either is followed afresh.
int next_marker(int marker, Character c) {
    if (c.kind == CharacterKind::c1) return c.value == 0x9B ? marker_csi : no_marker;
    if (c.kind != CharacterKind::ascii) return no_marker;
    if (c.value == esc) return marker_escape;
    switch (marker) {
    case marker_escape: return c.value == '[' ? marker_csi : no_marker;
    case marker_csi: return c.value == '2' ? marker_2 : no_marker;
    case marker_2: return c.value == '0' ? marker_20 : no_marker;
    case marker_20: return c.value == '0' ? marker_200 : c.value == '1' ? marker_201 : no_marker;
    default: return no_marker;
    }
}

// Ends a marker with its final '~': a start goes one paste deeper, an end
// closes the innermost, and the last end closes the paste.
void close_marker(KeyDecoder& decoder) {
    if (decoder.paste_marker == marker_200 && decoder.paste_depth < deepest_paste) ++decoder.paste_depth;
    if (decoder.paste_marker == marker_201 && --decoder.paste_depth == 0) decoder.mode = DecoderMode::ground;
    decoder.paste_marker = no_marker;
}

// In a paste. Its digits and colons come marked as pasted; everything else is
// dropped, and so is each marker, which is followed character by character,
// so that the last byte of a UTF-8 character is never taken for a CSI. When
// a character proves a marker to be none, what came of it is dropped and
// that character is taken on its own.
Step in_paste(KeyDecoder& decoder, Character c) {
    const bool ascii = c.kind == CharacterKind::ascii;
    if ((decoder.paste_marker == marker_200 || decoder.paste_marker == marker_201) && ascii && c.value == '~') {
        close_marker(decoder);
        return nothing;
    }
    decoder.paste_marker = next_marker(decoder.paste_marker, c);
    if (decoder.paste_marker != no_marker) return nothing;
    if (ascii && ((c.value >= '0' && c.value <= '9') || c.value == ':')) return key(key_paste + c.value);
    return nothing;
}

// Takes one character in the decoder's mode.
Step take_in_mode(KeyDecoder& decoder, Character c) {
    switch (decoder.mode) {
    case DecoderMode::ground: return in_ground(decoder, c);
    case DecoderMode::after_cr: return after_cr(decoder, c);
    case DecoderMode::sequence: return in_sequence(decoder, c);
    case DecoderMode::linux_key: return in_linux_key(decoder, c);
    case DecoderMode::control_string: return in_control_string(decoder, c);
    case DecoderMode::paste: return in_paste(decoder, c);
    case DecoderMode::escape: case DecoderMode::string_escape: case DecoderMode::mouse_report:
        break;  // take bytes, not characters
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
        if (completes(step)) result = step;
        if (!step.again) {
            result.again = false;
            return result;
        }
    }
}

// Takes one byte. After an ESC, in a string or not, the byte is looked at
// as it is: it either continues the ESC or starts the next key. A mouse
// report's bytes are taken whatever their value; every other byte goes
// towards a character.
Step take_byte(KeyDecoder& decoder, unsigned char byte, const Charset& charset) {
    if (decoder.mode == DecoderMode::string_escape) {
        if (byte == '\\') {
            decoder.mode = DecoderMode::ground;
            return nothing;
        }
        decoder.mode = DecoderMode::escape;  // an ESC that cut a string short starts the next key
    }
    if (decoder.mode == DecoderMode::escape) return after_escape(decoder, byte);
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

void decoder_take_signal_bytes(KeyDecoder& decoder, SignalBytes bytes) { decoder.signal_bytes = bytes; }

DecodedKey decode_key(KeyDecoder& decoder, const unsigned char* bytes, std::size_t length, const Charset& charset) {
    for (std::size_t i = 0; i < length; ++i) {
        Step step = take_byte(decoder, bytes[i], charset);
        if (completes(step))
            return {step.read_byte_again ? i : i + 1, {step.codes[0], step.codes[1]}, step.count, step.signal_key,
                    step.report};
    }
    return {length, {0, 0}, 0, SignalKey::none, {0, 0}};
}

// The one rule of waiting: anything but the ground between keys may go on, a
// paste too, which only its end marker or a pause ends. After a CR nothing is
// held: its Enter is given, and an LF or NUL after it is dropped whenever it
// comes.
DecoderWait decoder_wait(const KeyDecoder& decoder) {
    if (decoder.mode == DecoderMode::paste) return DecoderWait::paste;
    if ((decoder.mode == DecoderMode::ground || decoder.mode == DecoderMode::after_cr) && decoder.utf8_left == 0)
        return DecoderWait::nothing;
    return DecoderWait::escape;
}

bool decoder_waits(const KeyDecoder& decoder) { return decoder_wait(decoder) != DecoderWait::nothing; }

// An ESC and the first character of a sequence or string that went no
// further are the ESC key and that character's key. A CR stays noted: it
// holds nothing that a pause could settle.
DecodedKey settle_key(KeyDecoder& decoder) {
    DecodedKey key{0, {0, 0}, 0, SignalKey::none, {0, 0}};
    if (decoder.mode == DecoderMode::after_cr && decoder.utf8_left == 0) return key;
    if (decoder.mode == DecoderMode::escape) key = {0, {27, 0}, 1, SignalKey::none, {0, 0}};
    if (decoder.mode == DecoderMode::sequence || decoder.mode == DecoderMode::control_string) {
        if (decoder.introduced_by != 0) key = {0, {27, decoder.introduced_by}, 2, SignalKey::none, {0, 0}};
    }
    const SignalBytes signal_bytes = decoder.signal_bytes;
    decoder = KeyDecoder{};
    decoder.signal_bytes = signal_bytes;
    return key;
}
