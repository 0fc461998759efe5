// The key decoder against the keys a user can press: what each terminal sends
// for it and the PC codes the program must see. Each stream is decoded whole,
// split at every byte boundary and a byte at a time, the way reads may deliver
// it; the codes must be the same every way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_decoder.h"

namespace {

struct KeyCase {
    std::string bytes;
    std::vector<int> codes;
};

// The bytes with control and high bytes written as \xNN, for failure messages.
std::string shown(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789abcdef";
            text += "\\x";
            text += hex[c >> 4];
            text += hex[c & 15];
        }
    }
    return text;
}

// Decodes chunks as the keyboard does: after each chunk every complete key is
// taken, and at the end the input goes idle and whatever is held is settled.
std::vector<int> decode_chunks(const std::vector<std::string>& chunks) {
    std::string held;
    std::vector<int> codes;
    auto drain = [&](bool idle) {
        while (!held.empty()) {
            DecodedKey key = decode_key(reinterpret_cast<const unsigned char*>(held.data()), held.size(), idle);
            if (key.status == DecodeStatus::partial) {
                EXPECT_FALSE(idle) << "idle decode left " << shown(held) << " unsettled";
                return;
            }
            EXPECT_GE(key.consumed, 1u);
            EXPECT_LE(key.consumed, held.size());
            codes.insert(codes.end(), key.codes, key.codes + key.count);
            held.erase(0, key.consumed);
        }
    };
    for (const std::string& chunk : chunks) {
        held += chunk;
        drain(false);
    }
    drain(true);
    return codes;
}

// Checks a stream whole, split once at every boundary, and a byte at a time.
void expect_codes_however_split(const std::string& bytes, const std::vector<int>& codes) {
    EXPECT_EQ(decode_chunks({bytes}), codes) << "whole: " << shown(bytes);
    for (std::size_t split = 1; split < bytes.size(); ++split)
        EXPECT_EQ(decode_chunks({bytes.substr(0, split), bytes.substr(split)}), codes)
            << "split at " << split << ": " << shown(bytes);
    std::vector<std::string> single;
    for (char c : bytes) single.emplace_back(1, c);
    EXPECT_EQ(decode_chunks(single), codes) << "byte by byte: " << shown(bytes);
}

// One key each, complete in itself: followed by another key, that key must come
// through untouched (nothing of it taken, nothing of the first left over).
const KeyCase single_keys[] = {
    // Plain bytes
    {"a", {'a'}},
    {"Z", {'Z'}},
    {" ", {' '}},
    {"\t", {9}},
    {"\x01", {1}},
    {"~", {'~'}},
    {"\r", {13}},
    {"\n", {13}},
    {"\x7f", {8}},
    {"\b", {8}},
    // Ctrl-@ arrives as a NUL byte; a lone 0 would swallow the next key as its scan code.
    {std::string(1, '\0'), {0, 3}},
    // Cursor keys: xterm normal and application mode
    {"\x1b[A", {0, 72}},
    {"\x1b[B", {0, 80}},
    {"\x1b[C", {0, 77}},
    {"\x1b[D", {0, 75}},
    {"\x1bOA", {0, 72}},
    {"\x1bOB", {0, 80}},
    {"\x1bOC", {0, 77}},
    {"\x1bOD", {0, 75}},
    {"\x1b[H", {0, 71}},
    {"\x1b[F", {0, 79}},
    {"\x1bOH", {0, 71}},
    {"\x1bOF", {0, 79}},
    // Editing keys: the ESC [ n ~ family (VT220, Linux console, rxvt)
    {"\x1b[1~", {0, 71}},
    {"\x1b[7~", {0, 71}},
    {"\x1b[4~", {0, 79}},
    {"\x1b[8~", {0, 79}},
    {"\x1b[2~", {0, 82}},
    {"\x1b[3~", {0, 83}},
    {"\x1b[5~", {0, 73}},
    {"\x1b[6~", {0, 81}},
    // Function keys
    {"\x1bOP", {0, 59}},
    {"\x1bOQ", {0, 60}},
    {"\x1bOR", {0, 61}},
    {"\x1bOS", {0, 62}},
    {"\x1b[11~", {0, 59}},
    {"\x1b[12~", {0, 60}},
    {"\x1b[13~", {0, 61}},
    {"\x1b[14~", {0, 62}},
    {"\x1b[15~", {0, 63}},
    {"\x1b[17~", {0, 64}},
    {"\x1b[18~", {0, 65}},
    {"\x1b[19~", {0, 66}},
    {"\x1b[20~", {0, 67}},
    {"\x1b[21~", {0, 68}},
    {"\x1b[23~", {0, 133}},
    {"\x1b[24~", {0, 134}},
    // Linux console F1-F5
    {"\x1b[[A", {0, 59}},
    {"\x1b[[B", {0, 60}},
    {"\x1b[[C", {0, 61}},
    {"\x1b[[D", {0, 62}},
    {"\x1b[[E", {0, 63}},
    // With modifiers (Shift, Ctrl, Alt) the key stays the same key
    {"\x1b[1;5A", {0, 72}},
    {"\x1b[1;2D", {0, 75}},
    {"\x1b[1;3H", {0, 71}},
    {"\x1b[3;5~", {0, 83}},
    {"\x1b[5;2~", {0, 73}},
    {"\x1b[24;6~", {0, 134}},
    {"\x1b[1;2P", {0, 59}},
    {"\x1b[1;5S", {0, 62}},
    // rxvt's modified keys
    {"\x1b[a", {0, 72}},
    {"\x1b[c", {0, 77}},
    {"\x1bOb", {0, 80}},
    {"\x1bOd", {0, 75}},
    {"\x1b[2$", {0, 82}},
    {"\x1b[3^", {0, 83}},
    {"\x1b[11^", {0, 59}},
    // UTF-8 characters with a code-page-437 code
    {"\xc3\xa9", {130}},          // e acute
    {"\xc3\x87", {128}},          // C cedilla
    {"\xc3\xbc", {129}},          // u diaeresis
    {"\xc3\x9f", {225}},          // sharp s
    {"\xc2\xa3", {156}},          // pound sign
    {"\xcf\x80", {227}},          // pi
    {"\xe2\x96\x91", {176}},      // light shade
    {"\xe2\x95\x90", {205}},      // double horizontal line
    {"\xc2\xa0", {255}},          // no-break space
    // Swallowed whole: unknown sequences
    {"\x1b[99~", {}},
    {"\x1b[25~", {}},
    {"\x1b[200~", {}},            // start of a bracketed paste
    {"\x1b[Z", {}},               // Shift-Tab
    {"\x1b[E", {}},               // keypad 5
    {"\x1b[2A", {}},
    {"\x1b[?1;2c", {}},           // a device attributes answer
    {"\x1b[<0;10;5M", {}},        // a mouse report
    {"\x1b[12;40R", {}},          // a cursor position report
    {"\x1bOw", {}},
    {"\x1b[[Z", {}},
    // Swallowed whole: Alt with a key
    {"\x1bx", {}},
    {"\x1b\r", {}},
    {"\x1b\x7f", {}},
    {"\x1b\xc3\xa9", {}},
    // Swallowed: characters code page 437 lacks, and invalid UTF-8
    {"\xe2\x82\xac", {}},         // euro sign
    {"\xf0\x9f\x98\x80", {}},     // an emoji
    {"\xe2\x98\xba", {}},         // smiley: its code is below 32, a key of its own
    {"\xc2\x85", {}},             // a C1 control
    {"\x80", {}},
    {"\xbf\xbf", {}},
    {"\xff", {}},
    {"\xc0\xaf", {}},             // overlong '/'
    {"\xe0\x80\xaf", {}},         // overlong '/'
    {"\xed\xa0\x80", {}},         // a surrogate
    {"\xf4\x90\x80\x80", {}},     // beyond U+10FFFF
    {"\xc3", {}},                 // cut short by the next key
    {"\xe2\x96", {}},
};

TEST(KeyDecoder, EachKeyGivesItsCodesHoweverTheBytesArrive) {
    for (const KeyCase& key : single_keys) expect_codes_however_split(key.bytes, key.codes);
}

TEST(KeyDecoder, EachKeyLeavesTheNextKeyUntouched) {
    for (const KeyCase& key : single_keys) {
        std::vector<int> codes = key.codes;
        codes.push_back('x');
        expect_codes_however_split(key.bytes + "x", codes);
        codes.back() = 0;
        codes.push_back(72);
        expect_codes_however_split(key.bytes + "\x1b[A", codes);
    }
}

// Streams that end with nothing more coming: ESC alone is the ESC key, an
// unfinished sequence or character is dropped.
const KeyCase endings[] = {
    {"\x1b", {27}},
    {"\x1b\x1b", {27, 27}},
    {"\x1b\x1b\x1b", {27, 27, 27}},
    {"\x1b\x1b[A", {27, 0, 72}},
    {"a\x1b", {'a', 27}},
    {"\x1b[", {}},
    {"\x1bO", {}},
    {"\x1b[[", {}},
    {"\x1b[1;5", {}},
    {"\x1b[24", {}},
    {"\xe2\x96", {}},
    {"\x1b\xc3", {}},
    {"a\x1b[A\xc3\xa9\r\x1b[99~b\x7f\x1bOP", {'a', 0, 72, 130, 13, 'b', 8, 0, 59}},
};

TEST(KeyDecoder, EndOfInputSettlesWhatIsHeld) {
    for (const KeyCase& ending : endings) expect_codes_however_split(ending.bytes, ending.codes);
}

TEST(KeyDecoder, LoneEscWaitsUnlessIdle) {
    const unsigned char esc[] = {0x1b};
    EXPECT_EQ(decode_key(esc, 1, false).status, DecodeStatus::partial);
    DecodedKey key = decode_key(esc, 1, true);
    EXPECT_EQ(key.status, DecodeStatus::complete);
    EXPECT_EQ(key.consumed, 1u);
    ASSERT_EQ(key.count, 1);
    EXPECT_EQ(key.codes[0], 27);
}

// A sequence that never ends must not keep the keyboard waiting for more.
TEST(KeyDecoder, EndlessSequenceIsDroppedWithoutWaiting) {
    for (std::string start : {"\x1b[", "\x1bO"}) {
        std::string bytes = start + std::string(64, '1');
        DecodedKey key = decode_key(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), false);
        EXPECT_EQ(key.status, DecodeStatus::complete) << shown(start);
        EXPECT_EQ(key.count, 0);
        EXPECT_GE(key.consumed, 2u);
    }
}

}  // namespace
