// Known-key streams and the checked decoder calls of the key fuzz targets.
#include "key_streams.h"

#include <cstdlib>
#include <string>

#include "charset.h"
#include "keyboard.h"
#include "model.h"

const Charset& utf8_charset() {
    static const Charset charset = charset_named("UTF-8");
    return charset;
}

const Charset& latin1_charset() {
    static const Charset charset = charset_named("ISO-8859-1");
    return charset;
}

namespace {

constexpr char esc = 0x1B;
const std::string paste_start = "\x1b[200~";
const std::string paste_end = "\x1b[201~";  // in the pastes made here; the decoder takes every form

// Adds the codes of a byte typed on its own between keys: an ASCII byte but ESC.
void add_typed(std::vector<int>& codes, unsigned char byte) {
    switch (byte) {
    case '\r':
    case '\n': codes.push_back(13); break;
    case 0x7F:
    case 0x08: codes.push_back(8); break;
    case 0:
        codes.push_back(0);
        codes.push_back(3);
        break;
    default: codes.push_back(byte); break;
    }
}

// The length of the string terminator that ends rest, 0 for none: ESC \, or
// the 8-bit ST as a raw byte (a C1 control in either character set) or, in
// UTF-8, as its character. Typed on its own, a terminator gives nothing.
std::size_t terminator_length(const std::string& rest, bool utf8) {
    if (rest.ends_with("\x1b\\")) return 2;
    if (utf8 && rest.ends_with("\xc2\x9c")) return 2;
    if (rest.ends_with("\x9c")) return 1;
    return 0;
}

// True when the codes of a key cut at split by a long pause are known here:
// the rest, typed afresh, is ASCII bytes that are keys on their own (no ESC,
// no CR, which would wait for what follows), bar a terminator at its end.
bool cut_known(const std::string& key, std::size_t split, bool utf8) {
    const std::string rest = key.substr(split);
    const std::size_t typed = rest.size() - terminator_length(rest, utf8);
    for (std::size_t i = 0; i < typed; ++i) {
        const auto byte = static_cast<unsigned char>(rest[i]);
        if (byte >= 0x80 || byte == esc || byte == '\r') return false;
    }
    return true;
}

// The codes of a key cut at split by a long pause: what was unfinished is
// settled, a lone ESC as the ESC key, an ESC and the one character that
// began a sequence or string as the ESC key and that character's, anything
// else dropped; then the rest is typed afresh. CR LF and CR NUL stay one
// Enter however long the pause.
std::vector<int> cut_codes(const std::string& key, std::size_t split, bool utf8) {
    if (key.starts_with('\r')) return {13};
    std::vector<int> codes;
    const std::string start = key.substr(0, split);
    if (start == "\x1b") codes.push_back(27);
    if (start.size() == 2 && start[0] == esc && std::string("[O]PX^_").find(start[1]) != std::string::npos) {
        codes.push_back(27);
        codes.push_back(start[1]);
    }
    const std::string rest = key.substr(split);
    const std::size_t typed = rest.size() - terminator_length(rest, utf8);
    for (std::size_t i = 0; i < typed; ++i) add_typed(codes, static_cast<unsigned char>(rest[i]));
    return codes;
}

// True when a lone ESC would take the start of the key after it into it:
// anything but another ESC, unless a long pause comes between.
bool joins_escape(const std::string& before, const std::string& after) {
    return before == "\x1b" && after[0] != esc;
}

// True when the CR that ends a key would take the start of the key after it
// into its Enter: an LF or a NUL, however long the pause between.
bool joins_enter(const std::string& before, const std::string& after) {
    return before.ends_with('\r') && (after[0] == '\n' || after[0] == '\0');
}

// Pieces of pasted text: digits and colons, text and line ends, controls,
// keys, the starts of a marker in each form of CSI, and a start marker.
const char* const paste_pieces[] = {
    "12", "3:45", "0", "9", ":", "Dial? [yn] WHO='", " x", "\r\n", "\n", "\r", "\t", "\x03", "\x7f",
    "\x1b[A", "\x1b[1;5A", "\x1bOP", "\x1b", "\x1b[", "\x1b[2", "\x1b[20", "\x1b[201", "\x1b[200~",
    ("\x9b" "20"), ("\xc2\x9b" "201"),  // CSI as the 8-bit control, raw or (in UTF-8) as a character
};

// The length of the character at text[at] as the decoder reads it, and
// whether it is CSI: the byte 9B is CSI in every set, and so in UTF-8 is
// C2 9B, where C3 begins a two-byte letter.
std::size_t character_at(const std::string& text, std::size_t at, bool utf8, bool& is_csi) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const bool two_bytes = utf8 && (byte == 0xC2 || byte == 0xC3) && at + 1 < text.size();
    is_csi = two_bytes ? byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) == 0x9B : byte == 0x9B;
    return two_bytes ? 2 : 1;
}

// The codes of a paste of text: key_paste, then its digits and colons marked
// pasted, but for those in a stretch that starts like a marker (ESC [ or
// CSI, then as much of "200~" or "201~" as follows), which is dropped; the
// character that shows it to be none counts on its own, and an ESC or CSI
// starts a stretch afresh. False when the text holds a whole marker.
bool paste_codes(const std::string& text, bool utf8, std::vector<int>& codes) {
    codes = {key_paste};
    // How far a marker has come: 0 none, 1 after ESC, 2 after CSI, 3 after
    // "2", 4 after "20", 5 after "200" or "201".
    int matched = 0;
    for (std::size_t at = 0; at < text.size();) {
        bool is_csi = false;
        const char c = text[at];
        at += character_at(text, at, utf8, is_csi);
        if (matched == 5 && c == '~') return false;
        if (is_csi) matched = 2;
        else if (c == esc) matched = 1;
        else if (matched == 1 && c == '[') matched = 2;
        else if (matched == 2 && c == '2') matched = 3;
        else if (matched == 3 && c == '0') matched = 4;
        else if (matched == 4 && (c == '0' || c == '1')) matched = 5;
        else matched = 0;
        if (matched == 0 && ((c >= '0' && c <= '9') || c == ':')) codes.push_back(key_paste + c);
    }
    return true;
}

// A paste of fuzzed pieces; false when the pieces happen to hold a marker.
bool make_paste(FuzzedDataProvider& input, bool utf8, KnownKey& paste) {
    constexpr std::size_t piece_count = sizeof paste_pieces / sizeof paste_pieces[0];
    std::string text;
    const int pieces = input.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < pieces; ++i) {
        const std::size_t which = input.ConsumeIntegralInRange<std::size_t>(0, piece_count);
        text += which < piece_count ? paste_pieces[which] : utf8 ? "\xc3\xa9" : "\xe9";
    }
    if (!paste_codes(text, utf8, paste.codes)) return false;
    paste.bytes = paste_start + text + paste_end;
    return true;
}

// A pause from the input: long at one roll in out_of while long ones are
// left, short at one, else none.
Pause fuzzed_pause(FuzzedDataProvider& input, int out_of, int& long_left) {
    const int roll = input.ConsumeIntegralInRange<int>(1, out_of);
    if (roll == 1 && long_left > 0) {
        --long_left;
        return Pause::long_pause;
    }
    return roll == 2 ? Pause::short_pause : Pause::none;
}

}  // namespace

KeyStream make_key_stream(FuzzedDataProvider& input, const Charset& charset, StreamLimits limits) {
    const std::vector<KnownKey>& keys = known_keys(charset.utf8);
    KeyStream stream;
    int long_left = limits.long_pauses;
    std::string before;  // the last key
    KnownKey paste;
    for (std::size_t count = 0; count < limits.keys && input.remaining_bytes() > 0; ++count) {
        const bool pasted = input.ConsumeIntegralInRange<int>(0, 15) == 0;
        if (pasted && !make_paste(input, charset.utf8, paste)) continue;
        const KnownKey& key = pasted ? paste : keys[input.ConsumeIntegralInRange<std::size_t>(0, keys.size() - 1)];
        if (joins_enter(before, key.bytes)) continue;  // no pause keeps them apart
        const bool paused = !stream.arrivals.empty() && stream.arrivals.back().pause_after == Pause::long_pause;
        if (!paused && joins_escape(before, key.bytes)) {
            if (long_left == 0) continue;  // no pause left to keep them apart
            --long_left;
            stream.arrivals.back().pause_after = Pause::long_pause;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(key.bytes.data());
        const std::size_t length = key.bytes.size();
        std::size_t split = input.ConsumeIntegralInRange<std::size_t>(0, length);
        if (split == length) split = 0;
        Pause inside = split == 0 ? Pause::none : fuzzed_pause(input, 4, long_left);
        if (inside == Pause::long_pause && (pasted || !cut_known(key.bytes, split, charset.utf8))) {
            inside = Pause::short_pause;  // a pause in a paste outlasts any key wait; the key is cut shorter
            ++long_left;
        }
        if (split != 0) stream.arrivals.push_back({{bytes, bytes + split}, inside});
        stream.arrivals.push_back({{bytes + split, bytes + length}, fuzzed_pause(input, 8, long_left)});
        if (inside == Pause::long_pause) {
            std::vector<int> codes = cut_codes(key.bytes, split, charset.utf8);
            stream.codes.insert(stream.codes.end(), codes.begin(), codes.end());
        } else {
            stream.codes.insert(stream.codes.end(), key.codes.begin(), key.codes.end());
        }
        before = key.bytes;
    }
    return stream;
}

namespace {

// Aborts unless the key holds one code 0-255, or 0 and a scan code, or what
// a paste gives (key_paste, or a pasted digit or colon), or nothing.
void check_codes(const DecodedKey& key) {
    if (key.count < 0 || key.count > 2) std::abort();
    for (int i = 0; i < key.count; ++i) {
        const int code = key.codes[i];
        const bool pasted = code == key_paste || (code >= key_paste + '0' && code <= key_paste + ':');
        if ((code < 0 || code > 255) && !(key.count == 1 && pasted)) std::abort();
    }
}

}  // namespace

DecodedKey checked_decode(KeyDecoder& decoder, const unsigned char* bytes, std::size_t length,
                          const Charset& charset) {
    DecodedKey key = decode_key(decoder, bytes, length, charset);
    if (key.consumed > length) std::abort();
    // Nothing is taken only when an ESC held from before proved to be the ESC key.
    if (key.consumed == 0 && !(key.count > 0 && key.codes[0] == 27)) std::abort();
    // Bytes are left over only after something complete.
    if (key.count == 0 && key.report.row == 0 && key.signal_key == SignalKey::none && key.consumed != length)
        std::abort();
    check_codes(key);
    return key;
}

DecodedKey checked_settle(KeyDecoder& decoder) {
    DecodedKey key = settle_key(decoder);
    check_codes(key);
    if (decoder_waits(decoder)) std::abort();  // a settled decoder stands between keys
    return key;
}
