// Known-key streams and the checked decoder calls of the key fuzz targets.
#include "key_streams.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

// Adds the codes of bytes typed on their own between keys, ASCII bytes but
// ESC, the first of them right after a CR when after_cr: an LF or a NUL that
// follows a CR is part of its Enter however long the pause between, and gives
// nothing.
void add_typed(std::vector<int>& codes, const std::string& typed, bool after_cr) {
    for (const char c : typed) {
        const auto byte = static_cast<unsigned char>(c);
        const bool ends_enter = after_cr && (byte == '\n' || byte == 0);
        after_cr = byte == '\r';
        if (ends_enter) continue;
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
// the rest, typed afresh, is ASCII bytes but ESC, which would wait for what
// follows, bar a terminator at its end.
bool cut_known(const std::string& key, std::size_t split, bool utf8) {
    const std::string rest = key.substr(split);
    const std::size_t typed = rest.size() - terminator_length(rest, utf8);
    for (std::size_t i = 0; i < typed; ++i) {
        const auto byte = static_cast<unsigned char>(rest[i]);
        if (byte >= 0x80 || byte == esc) return false;
    }
    return true;
}

// The codes of the start of a key once it is settled: an ESC that another
// follows is the ESC key, and so is a lone ESC; an ESC and the first
// character of a sequence or string are the ESC key and that character's
// key; the CR of CR LF or CR NUL is the Enter it already was; anything else
// is dropped.
std::vector<int> settled_codes(const std::string& start) {
    std::vector<int> codes;
    std::size_t at = 0;
    while (start.size() - at >= 2 && start[at] == esc && start[at + 1] == esc) {
        codes.push_back(27);
        ++at;
    }
    const std::string last = start.substr(at);
    if (last == "\x1b") codes.push_back(27);
    if (last == "\r") codes.push_back(13);
    if (last.size() == 2 && last[0] == esc && std::strchr("[O]PX^_", last[1]) != nullptr) {
        codes.push_back(27);
        codes.push_back(last[1]);
    }
    return codes;
}

// The codes of a key cut at split by a long pause: what was unfinished is
// settled, then the rest is typed afresh, so CR LF and CR NUL stay one Enter.
std::vector<int> cut_codes(const std::string& key, std::size_t split, bool utf8) {
    const std::string start = key.substr(0, split);
    std::vector<int> codes = settled_codes(start);
    const std::string rest = key.substr(split);
    add_typed(codes, rest.substr(0, rest.size() - terminator_length(rest, utf8)), start == "\r");
    return codes;
}

// True when a lone ESC would take the start of the key after it into it, as
// it does what begins a sequence, a string or ST, unless a long pause comes
// between.
bool joins_escape(const std::string& before, const std::string& after) {
    return before == "\x1b" && after[0] != '\0' && std::strchr("[O]PX^_\\", after[0]) != nullptr;
}

// True when the CR that ends a typed key would take the start of the key
// after it into its Enter: an LF or a NUL, however long the pause between.
bool joins_enter(const std::string& before, const std::string& after) {
    return before.ends_with('\r') && (after[0] == '\n' || after[0] == '\0');
}

// Pieces of pasted text: digits and colons, text and line ends, controls,
// keys, the starts of a marker in each form of CSI, a start marker (a paste
// inside the paste), and an end marker in its 8-bit forms.
const char* const paste_pieces[] = {
    "12", "3:45", "0", "9", ":", "Dial? [yn] WHO='", " x", "\r\n", "\n", "\r", "\t", "\x03", "\x7f",
    "\x1b[A", "\x1b[1;5A", "\x1bOP", "\x1b", "\x1b[", "\x1b[2", "\x1b[20", "\x1b[201", "\x1b[200~",
    ("\x9b" "201~"),      // the end with the 8-bit CSI as a raw byte
    ("\xc2\x9b" "201~"),  // and as a character in UTF-8; in ISO 8859-1 a letter, then the end
    "\x1b[2;3R",          // a report of the cursor's position, which pasted is text
    "\x1b[2000~", "\x1b[20\x1b[201", ("\x9b" "20"), ("\xc2\x9b" "201"),
};

// Pasted text followed from inside one paste: its digits and colons, how many
// pastes are open at its end, and whether they all closed inside it.
struct FollowedPaste {
    std::vector<int> codes;
    int open = 1;
    bool closed = false;
};

// The length of the character at text[at]: a byte, or in UTF-8 the length a
// lead byte gives (the pieces of a paste hold no character cut short).
std::size_t character_length(const std::string& text, std::size_t at, bool utf8) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (!utf8 || lead < 0xC0) return 1;
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Follows pasted text. The markers are CSI 200 ~, a paste inside the paste,
// and CSI 201 ~, the end of one, CSI as ESC [ or the 8-bit CSI (a raw byte,
// or in UTF-8 its character too); each is dropped. A
// stretch that begins like a marker (its CSI or its ESC, and as much more of
// it as follows) but goes no further is dropped, and the character that ends
// it is taken on its own. Digits and colons are pasted; all else is dropped.
FollowedPaste follow_paste(const std::string& text, bool utf8) {
    struct Marker {
        std::string bytes;
        std::size_t introducer;  // the bytes of its CSI or ESC, which begin it
    };
    const Marker markers[] = {{"\x1b[200~", 1}, {"\x1b[201~", 1}, {"\x9b" "200~", 1}, {"\x9b" "201~", 1},
                              {utf8 ? "\xc2\x9b" "200~" : "", 2}, {utf8 ? "\xc2\x9b" "201~" : "", 2}};
    FollowedPaste paste;
    for (std::size_t at = 0; at < text.size() && !paste.closed;) {
        std::size_t longest = 0;
        std::size_t which = 0;
        for (std::size_t m = 0; m < std::size(markers); ++m) {
            const std::string& marker = markers[m].bytes;
            std::size_t matched = 0;
            while (matched < marker.size() && at + matched < text.size() && text[at + matched] == marker[matched])
                ++matched;
            const std::size_t introducer = markers[m].introducer;
            if (matched >= introducer && matched > longest) {
                longest = matched;
                which = m;
            }
        }
        if (longest == markers[which].bytes.size()) {
            paste.open += which % 2 == 0 ? 1 : -1;
            paste.closed = paste.open == 0;
        }
        if (longest > 0) {
            at += longest;
            continue;
        }
        if ((text[at] >= '0' && text[at] <= '9') || text[at] == ':') paste.codes.push_back(key_paste + text[at]);
        at += character_length(text, at, utf8);
    }
    return paste;
}

// A paste of fuzzed pieces, with as many end markers as it has pastes open
// unless they were lost on the way (end_lost); false when the pieces close
// it early.
bool make_paste(FuzzedDataProvider& input, bool utf8, KnownKey& paste, bool& end_lost) {
    constexpr std::size_t piece_count = sizeof paste_pieces / sizeof paste_pieces[0];
    std::string text;
    const int pieces = input.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < pieces; ++i) {
        const std::size_t which = input.ConsumeIntegralInRange<std::size_t>(0, piece_count);
        text += which < piece_count ? paste_pieces[which] : utf8 ? "\xc3\xa9" : "\xe9";
    }
    FollowedPaste followed = follow_paste(text, utf8);
    if (followed.closed) return false;
    end_lost = input.ConsumeIntegralInRange<int>(0, 7) == 7;
    paste = {paste_start + text, {key_paste}};
    for (int open = 0; open < followed.open && !end_lost; ++open) paste.bytes += paste_end;
    paste.codes.insert(paste.codes.end(), followed.codes.begin(), followed.codes.end());
    return true;
}

// The codes of a paste cut at split by the end of input: the start marker
// settled as any start of a key is, or, once it is whole, the paste as far
// as it came, which the end of input ends.
std::vector<int> paste_cut_codes(const std::string& paste, std::size_t split, bool utf8) {
    if (split < paste_start.size()) return settled_codes(paste.substr(0, split));
    std::vector<int> codes{key_paste};
    const FollowedPaste followed = follow_paste(paste.substr(paste_start.size(), split - paste_start.size()), utf8);
    codes.insert(codes.end(), followed.codes.begin(), followed.codes.end());
    return codes;
}

// A number for an answer: most often the one given, else any up to 9999.
int answer_number(FuzzedDataProvider& input, int usual, int lowest) {
    return input.ConsumeBool() ? usual : input.ConsumeIntegralInRange<int>(lowest, 9999);
}

// An answer to a request for the cursor's position in one of its forms,
// whole or not, and what it gives by the rule of an answer (key_streams.h).
KnownKey make_answer(FuzzedDataProvider& input, bool utf8) {
    const std::string row = std::to_string(answer_number(input, 2, 2));
    const std::string column = std::to_string(answer_number(input, 3, 1));
    const CursorAt at{std::stoi(row), std::stoi(column)};
    const std::string modifier = std::to_string(input.ConsumeIntegralInRange<int>(1, 16));
    switch (input.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: return {"\x1b[" + row + ";" + column + "R", {}, at};
    case 1: return {(utf8 ? "\xc2\x9b" : "\x9b") + row + ";" + column + "R", {}, at};  // in its 8-bit form
    case 2: return {"\x1b[1;" + modifier + "R", {0, 61}};  // row 1: F3 with a modifier
    case 3: return {"\x1b[;" + modifier + "R", {0, 61}};   // no row is row 1
    case 4: return {"\x1b[" + row + "R", {}};
    case 5: return {"\x1b[" + row + ";" + column + ";1R", {}};
    case 6: return {"\x1b[" + row + (input.ConsumeBool() ? ";R" : ";0R"), {}};
    default: return {"\x1b[?" + row + ";" + column + "R", {}};  // a private marker, as in DECXCPR's
    }
}

// A pause from the input: long at one roll in out_of while long ones are
// left, short at another, else none, as when the input has run out.
Pause fuzzed_pause(FuzzedDataProvider& input, int out_of, int& long_left) {
    const int roll = input.ConsumeIntegralInRange<int>(1, out_of);
    if (roll == out_of && long_left > 0) {
        --long_left;
        return Pause::long_pause;
    }
    return roll == out_of - 1 ? Pause::short_pause : Pause::none;
}

}  // namespace

KeyStream make_key_stream(FuzzedDataProvider& input, const Charset& charset, StreamLimits limits) {
    const std::vector<KnownKey>& keys = known_keys(charset.utf8);
    KeyStream stream;
    int long_left = limits.long_pauses;
    std::string before;    // the last key, unless it was pasted
    bool settled = false;  // a pause longer than the key wait came after it
    KnownKey made;         // a paste or an answer
    for (std::size_t count = 0; count < limits.keys && input.remaining_bytes() > 0; ++count) {
        const int kind = input.ConsumeIntegralInRange<int>(0, 15);
        const bool pasted = kind == 0;
        bool end_lost = false;
        if (pasted && !make_paste(input, charset.utf8, made, end_lost)) continue;
        if (kind == 1) made = make_answer(input, charset.utf8);
        const KnownKey& key = kind <= 1 ? made : keys[input.ConsumeIntegralInRange<std::size_t>(0, keys.size() - 1)];
        if (joins_enter(before, key.bytes)) continue;  // no pause keeps them apart
        if (!settled && joins_escape(before, key.bytes)) {
            if (long_left == 0) continue;  // no pause left to keep them apart
            --long_left;
            stream.arrivals.back().pause_after = Pause::long_pause;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(key.bytes.data());
        const std::size_t length = key.bytes.size();
        // The input may end inside the key: then the key is the stream's last.
        if (length > 1 && input.ConsumeIntegralInRange<int>(0, 31) == 0) {
            const std::size_t end = input.ConsumeIntegralInRange<std::size_t>(1, length - 1);
            stream.arrivals.push_back({{bytes, bytes + end}, Pause::none});
            std::vector<int> codes =
                pasted ? paste_cut_codes(key.bytes, end, charset.utf8) : settled_codes(key.bytes.substr(0, end));
            stream.codes.insert(stream.codes.end(), codes.begin(), codes.end());
            break;
        }
        std::size_t split = input.ConsumeIntegralInRange<std::size_t>(0, length);
        if (split == length) split = 0;
        Pause inside = split == 0 ? Pause::none : fuzzed_pause(input, 4, long_left);
        if (inside == Pause::long_pause && (pasted || !cut_known(key.bytes, split, charset.utf8))) {
            // In a paste under way the pause is a gap that does not end it;
            // in its start marker, or a key whose rest is not known, shorter.
            inside = pasted && split >= paste_start.size() ? Pause::paste_gap : Pause::short_pause;
            ++long_left;
        }
        if (split != 0) stream.arrivals.push_back({{bytes, bytes + split}, inside});
        stream.arrivals.push_back({{bytes + split, bytes + length}, fuzzed_pause(input, 8, long_left)});
        if (end_lost) stream.arrivals.back().pause_after = Pause::paste_pause;
        if (inside == Pause::long_pause) {
            std::vector<int> codes = cut_codes(key.bytes, split, charset.utf8);
            stream.codes.insert(stream.codes.end(), codes.begin(), codes.end());
        } else {
            stream.codes.insert(stream.codes.end(), key.codes.begin(), key.codes.end());
            stream.arrivals.back().report = key.report;
        }
        const Pause after = stream.arrivals.back().pause_after;
        before = pasted ? "" : key.bytes;
        settled = after == Pause::long_pause || after == Pause::paste_pause;
    }
    return stream;
}

namespace {

void print_codes(const char* what, const std::vector<int>& codes) {
    std::fprintf(stderr, "%s:", what);
    for (int code : codes) std::fprintf(stderr, " %d", code);
    std::fprintf(stderr, "\n");
}

}  // namespace

void print_stream(const KeyStream& stream, const std::vector<int>& given) {
    static const char* const pauses[] = {"", " (short pause)", " (long pause)", " (gap in a paste)",
                                         " (paste's pause)"};
    for (const Arrival& arrival : stream.arrivals) {
        std::fprintf(stderr, "arrival: ");
        for (unsigned char byte : arrival.bytes)
            std::fprintf(stderr, byte >= 0x20 && byte < 0x7F && byte != '\\' ? "%c" : "\\x%02x", byte);
        std::fprintf(stderr, "%s\n", pauses[static_cast<int>(arrival.pause_after)]);
    }
    print_codes("codes due", stream.codes);
    print_codes("codes given", given);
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
    // Nothing is taken only when an ESC held from before proved to be the ESC
    // key, with the character that began its sequence when a control cut the
    // sequence short right after it.
    const bool held_escape =
        key.count > 0 && key.codes[0] == 27 && (key.count == 1 || key.codes[1] == '[' || key.codes[1] == 'O');
    if ((key.consumed < 1 && !held_escape) || key.consumed > length) std::abort();
    const bool completed = key.count > 0 || key.report.row != 0 || key.signal_key != SignalKey::none;
    if (!completed && key.consumed != length) std::abort();  // bytes left over though nothing was complete
    if (key.signal_key != SignalKey::none) std::abort();     // the targets' decoders know no signal keys
    check_codes(key);
    return key;
}

CursorAt report_of(const DecodedKey& key) { return {key.report.row, key.report.column}; }

DecodedKey checked_settle(KeyDecoder& decoder) {
    DecodedKey key = settle_key(decoder);
    check_codes(key);
    if (decoder_waits(decoder)) std::abort();  // a settled decoder stands between keys
    return key;
}
