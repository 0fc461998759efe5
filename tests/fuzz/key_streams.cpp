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
const std::string paste_end = "\x1b[201~";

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
// settled, a lone ESC as the ESC key, the CR of CR LF or CR NUL as the Enter
// it already was, anything else dropped; then the rest is typed afresh.
std::vector<int> cut_codes(const std::string& key, std::size_t split, bool utf8) {
    std::vector<int> codes;
    const std::string start = key.substr(0, split);
    if (start == "\x1b") codes.push_back(27);
    if (start == "\r") codes.push_back(13);
    const std::string rest = key.substr(split);
    const std::size_t typed = rest.size() - terminator_length(rest, utf8);
    for (std::size_t i = 0; i < typed; ++i) add_typed(codes, static_cast<unsigned char>(rest[i]));
    return codes;
}

// True when a key that ends with before would take the start of after into
// it: a lone ESC takes anything but another ESC, a CR an LF or a NUL.
bool joins(const std::string& before, const std::string& after) {
    if (before == "\x1b") return after[0] != esc;
    if (before == "\r") return after[0] == '\n' || after[0] == '\0';
    return false;
}

// Pieces of pasted text: digits and colons, text and line ends, controls,
// keys and the starts of the end marker, and a start marker.
const char* const paste_pieces[] = {
    "12", "3:45", "0", "9", ":", "Dial? [yn] WHO='", " x", "\r\n", "\n", "\r", "\t", "\x03", "\x7f",
    "\x1b[A", "\x1b[1;5A", "\x1bOP", "\x1b", "\x1b[", "\x1b[2", "\x1b[20", "\x1b[201", "\x1b[200~",
    ("\x9b" "201~"),  // the end marker in its 8-bit form, which is not the end
};

// The codes of a paste of text: key_paste, then its digits and colons marked
// pasted, but for those in a stretch that starts like the end marker (an ESC
// and as much of "[201~" as follows it), which is dropped whole.
std::vector<int> paste_codes(const std::string& text) {
    std::vector<int> codes{key_paste};
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == esc) {
            std::size_t matched = 1;
            while (matched < paste_end.size() && i + matched < text.size() && text[i + matched] == paste_end[matched])
                ++matched;
            i += matched;
            continue;
        }
        if ((text[i] >= '0' && text[i] <= '9') || text[i] == ':') codes.push_back(key_paste + text[i]);
        ++i;
    }
    return codes;
}

// A paste of fuzzed pieces; false when the pieces happen to hold the end marker.
bool make_paste(FuzzedDataProvider& input, bool utf8, KnownKey& paste) {
    constexpr std::size_t piece_count = sizeof paste_pieces / sizeof paste_pieces[0];
    std::string text;
    const int pieces = input.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < pieces; ++i) {
        const std::size_t which = input.ConsumeIntegralInRange<std::size_t>(0, piece_count);
        text += which < piece_count ? paste_pieces[which] : utf8 ? "\xc3\xa9" : "\xe9";
    }
    if (text.find(paste_end) != std::string::npos) return false;
    paste.bytes = paste_start + text + paste_end;
    paste.codes = paste_codes(text);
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
    std::string before;  // the last key, while no long pause has followed it
    KnownKey paste;
    for (std::size_t count = 0; count < limits.keys && input.remaining_bytes() > 0; ++count) {
        const bool pasted = input.ConsumeIntegralInRange<int>(0, 15) == 0;
        if (pasted && !make_paste(input, charset.utf8, paste)) continue;
        const KnownKey& key = pasted ? paste : keys[input.ConsumeIntegralInRange<std::size_t>(0, keys.size() - 1)];
        if (!before.empty() && joins(before, key.bytes)) {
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
        before = stream.arrivals.back().pause_after == Pause::long_pause ? "" : key.bytes;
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
    if (key.consumed < 1 || key.consumed > length) std::abort();
    if (key.count == 0 && key.consumed != length) std::abort();  // bytes left over though no key was complete
    check_codes(key);
    return key;
}

DecodedKey checked_settle(KeyDecoder& decoder) {
    DecodedKey key = settle_key(decoder);
    check_codes(key);
    if (decoder_waits(decoder)) std::abort();  // a settled decoder stands between keys
    return key;
}
