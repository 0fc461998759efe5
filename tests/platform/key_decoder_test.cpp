// The key decoder against the keys a user can press and what else a terminal
// sends: what each terminal sends for a key and the PC codes the program must
// see, and the reports, replies and strings that must give nothing at all. Each
// stream is decoded whole, split at every byte boundary and a byte at a time,
// the way reads may deliver it; the codes must be the same every way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "key_decoder.h"
#include "key_codes.h"

namespace {

// What a paste gives: key_paste, then its digits and colons marked pasted.
constexpr int pasted = key_paste;

// The character set of a UTF-8 terminal.
const Charset& utf8() {
    static const Charset charset = charset_named("UTF-8");
    return charset;
}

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

// Decodes chunks as the keyboard does: every complete key is taken as the
// bytes arrive, an empty chunk stands for a pause longer than the key wait,
// and at the end the input goes idle, so what is held is settled.
std::vector<int> decode_chunks(const std::vector<std::string>& chunks, const Charset& charset = utf8()) {
    KeyDecoder decoder;
    std::vector<int> codes;
    auto settle = [&] {
        DecodedKey key = settle_key(decoder);
        codes.insert(codes.end(), key.codes, key.codes + key.count);
        EXPECT_FALSE(decoder_waits(decoder)) << "a settled decoder still waits";
    };
    for (const std::string& chunk : chunks) {
        if (chunk.empty()) settle();
        const auto* bytes = reinterpret_cast<const unsigned char*>(chunk.data());
        for (std::size_t at = 0; at < chunk.size();) {
            DecodedKey key = decode_key(decoder, bytes + at, chunk.size() - at, charset);
            // Nothing is taken only when a held ESC proved to be the ESC key.
            if (key.consumed == 0) {
                EXPECT_TRUE(key.count > 0 && key.codes[0] == 27) << "nothing taken, no ESC given";
            }
            EXPECT_LE(key.consumed, chunk.size() - at);
            if (key.count == 0 && key.report.row == 0 && key.signal_key == SignalKey::none) {
                EXPECT_EQ(key.consumed, chunk.size() - at) << "bytes left without a key";
            }
            codes.insert(codes.end(), key.codes, key.codes + key.count);
            at += key.consumed;
        }
    }
    settle();
    return codes;
}

// Checks a stream whole, split once at every boundary, and a byte at a time.
void expect_codes_however_split(const std::string& bytes, const std::vector<int>& codes,
                                const Charset& charset = utf8()) {
    EXPECT_EQ(decode_chunks({bytes}, charset), codes) << "whole: " << shown(bytes);
    for (std::size_t split = 1; split < bytes.size(); ++split)
        EXPECT_EQ(decode_chunks({bytes.substr(0, split), bytes.substr(split)}, charset), codes)
            << "split at " << split << ": " << shown(bytes);
    std::vector<std::string> single;
    for (char c : bytes) single.emplace_back(1, c);
    EXPECT_EQ(decode_chunks(single, charset), codes) << "byte by byte: " << shown(bytes);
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
    // Enter as telnet, terminal servers and terminals in newline mode send it
    {"\r\n", {13}},
    {std::string("\r\0", 2), {13}},
    {"\r\r", {13, 13}},
    {"\n\n", {13, 13}},
    {"\n\r", {13, 13}},
    {"\r\n\n", {13, 13}},
    {"\r\n\r\n", {13, 13}},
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
    {"\x1b[Z", {0, 15}},        // Shift-Tab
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
    {"\x1b[E", {}},               // keypad 5
    {"\x1b[2A", {}},
    {"\x1b[?1;2c", {}},           // a device attributes answer
    {"\x1b[<0;10;5M", {}},        // a mouse report
    {"\x1b[12;40R", {}},          // a cursor position report
    {"\x1b[2;3R", {}},            // ... of a cell on row 2
    {"\x1b[[Z", {}},
    {"\x1b[>0;276;0c", {}},       // a secondary device attributes answer
    {"\x1b[?1;2$y", {}},          // mode reports: '$' here is no rxvt key's end
    {"\x1b[1;2$y", {}},
    {"\x1b[2 q", {}},             // an intermediate byte
    {"\x1b[I", {}},               // focus in and out
    {"\x1b[O", {}},
    {"\x1b[201~", {}},            // the end of a bracketed paste, with no paste under way
    {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15m", {}},  // longer than 32 bytes
    {"\x1b[" + std::string(300, '9') + "~", {}},        // longer than 256 bytes
    // Swallowed whole: mouse reports. X10 sends ESC [ M and three bytes of any
    // value: a press at column 57, row 3 carries a 'Y'.
    {"\x1b[M Y#", {}},
    {"\x1b[M#Y#", {}},
    {"\x1b[M\x1b\x1b[", {}},
    {"\x1b[M\xff\xc3\x9b", {}},
    {"\x1b[<0;57;3M", {}},        // SGR (1006)
    {"\x1b[<0;57;3m", {}},
    {"\x1b[32;57;3M", {}},        // urxvt (1015)
    // Swallowed whole: control strings, to BEL or ST
    {"\x1b]11;rgb:0000/0000/0000\x1b\\", {}},  // the colour reply
    {"\x1b]11;rgb:0000/0000/0000\x07", {}},
    {"\x1b]l\xe2\x80\x9ctitle\xe2\x80\x9d\x1b\\", {}},  // a title whose quotes end in 0x9C, 0x9D
    {"\x1b]" + std::string(300, 'a') + "\x07", {}},
    {"\x1bP1$r0m\x1b\\", {}},          // DCS: a settings reply
    {"\x1bP>|XTerm(367)\x1b\\", {}},
    {"\x1bXstring\x1b\\", {}},         // SOS
    {"\x1b^privacy message\x1b\\", {}},  // PM
    {"\x1b_Gi=1;OK\x1b\\", {}},        // APC: a graphics reply
    {"\x1b\\", {}},                     // ST alone
    // The 8-bit forms, as raw bytes and as UTF-8 (U+0080-U+009F)
    {"\x9b" "A", {0, 72}},
    {"\x9b" "1;5A", {0, 72}},
    {"\x9b" "3~", {0, 83}},
    {"\x9b" "99~", {}},
    {"\x9bM Y#", {}},
    {"\x8fP", {0, 59}},
    {"\xc2\x9b" "B", {0, 80}},
    {"\xc2\x8fQ", {0, 60}},
    {"\x9d" "11;rgb:0000/0000/0000\x9c", {}},
    {"\x9d" "11;rgb:0000/0000/0000\x07", {}},
    {"\x90" "1$r0m\x9c", {}},
    {"\x98" "string\x9c", {}},
    {"\x9e" "privacy\x9c", {}},
    {"\x9f" "Gi=1;OK\x9c", {}},
    {"\xc2\x9d" "0;caf\xc3\xa9\xc2\x9c", {}},
    {"\xc2\x90" "1$r0m\x1b\\", {}},
    {"\x1b]0;title\x9c", {}},
    {"\x9c", {}},
    {"\xc2\x9c", {}},
    {"\x84", {}},                 // other C1 controls
    {"\xc2\x84", {}},
    // Pastes: text between ESC [ 200 ~ and ESC [ 201 ~, of which only the
    // digits and colons come, marked; no ESC, Enter or cursor key in it is a key
    {"\x1b[200~\x1b[201~", {pasted}},
    {"\x1b[200~23:30\r\n\x1b[201~", {pasted, pasted + '2', pasted + '3', pasted + ':', pasted + '3', pasted + '0'}},
    {"\x1b[200~Dial? [yn] WHO='Ann' @(5-01) ASP(X)\r\x1b[201~", {pasted, pasted + '5', pasted + '0', pasted + '1'}},
    {"\x1b[200~\x1b\x1b[A\x1bOP\x1b[H\x1b]t\x07\x1b\r\n\x7f\b\t\x03\x1b[201~", {pasted}},
    {"\x1b[200~caf\xc3\xa9 \xe2\x95\x90 \xc2\x9b" "A 9\x1b[201~", {pasted, pasted + '9'}},
    {"\x1b[200~\x1b[2019\x1b[20\x1b[201~", {pasted, pasted + '9'}},  // what only began the end marker
    {"\x9b" "200~1\x1b[201~", {pasted, pasted + '1'}},                  // the 8-bit start
    {"\xc2\x9b" "200~1\x1b[201~", {pasted, pasted + '1'}},
    // The end marker in each form the start marker has
    {"\x1b[200~1\x9b" "201~", {pasted, pasted + '1'}},
    {"\x1b[200~1\xc2\x9b" "201~", {pasted, pasted + '1'}},
    {"\x9b" "200~1\xc2\x9b" "201~", {pasted, pasted + '1'}},
    // A paste inside a paste, or an end marker inside the text: what follows
    // the inner end up to the outer one is still pasted
    {"\x1b[200~1\x1b[200~2\x1b[201~3y\r\x1b[201~", {pasted, pasted + '1', pasted + '2', pasted + '3'}},
    {"\x1b[200~\x9b" "200~\xc2\x9b" "200~1\x1b[201~\x1b[201~y\x1b[201~", {pasted, pasted + '1'}},
    // The keypad in application mode: its digits and Enter; its other keys are none here
    {"\x1bOp", {'0'}},
    {"\x1bOy", {'9'}},
    {"\x1bOt", {'4'}},
    {"\x1bOM", {13}},
    {"\x1bOk", {}},
    {"\x1bOn", {}},
    // ESC and a byte that begins no sequence (Alt with a key, or tmux's ESC
    // sent together with the next key): the ESC key, then that key
    {"\x1bx", {27, 'x'}},
    {"\x1bn", {27, 'n'}},
    {"\x1b\r", {27, 13}},
    {"\x1b\r\n", {27, 13}},
    {"\x1b\x7f", {27, 8}},
    {"\x1b" "5", {27, '5'}},
    {"\x1b\xc3\xa9", {27, 130}},
    // A control character cuts a sequence begun with ESC short, so ESC O and
    // Enter typed at once are ESC, then O and Enter: the ESC key, the one
    // character after it when nothing more came, then the control's own key.
    // After the 8-bit CSI the sequence is dropped.
    {"\x1bO\r", {27, 'O', 13}},
    {"\x1b[\r", {27, '[', 13}},
    {"\x1b[\r\n", {27, '[', 13}},
    {"\x1bO\x7f", {27, 'O', 8}},
    {"\x1b[\b", {27, '[', 8}},
    {"\x1b[\t", {27, '[', 9}},
    {std::string("\x1b[\0", 3), {27, '[', 0, 3}},
    {"\x1b[1;5\r", {27, 13}},
    {"\x1bO5\n", {27, 13}},
    {"\x1b[[\r", {27, 13}},
    {"\x1b[200\r", {27, 13}},
    {"\x9b\r", {13}},
    {"\xc2\x9b" "1\r", {13}},
    {"\x8f\x7f", {8}},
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
    {"\xc1\x9b", {}},             // overlong '[': its last byte is no CSI
    {"\xe0\x82\x9b", {}},
    {"\xed\xa0\x80", {}},         // a surrogate
    {"\xf4\x90\x80\x80", {}},     // beyond U+10FFFF
    {"\xf5\x9b\x9b\x9b", {}},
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
    {"\x1b[", {27, '['}},  // what only began a sequence: ESC, then that character
    {"\x1bO", {27, 'O'}},
    {"\x1b[[", {}},
    {"\x1b[1;5", {}},
    {"\x1b[24", {}},
    {"\xe2\x96", {}},
    {"\x1b\xc3", {27}},
    {"\x1b]11;rgb:0000", {}},
    {"\x1bP1$r", {}},
    {"\x9d" "0;title", {}},
    {"\x1b[M Y", {}},
    // A paste whose end marker never comes ends with the input.
    {"\x1b[200~", {pasted}},
    {"\x1b[200~12y\r", {pasted, pasted + '1', pasted + '2'}},
    {"\x1b[200~1\x1b[201", {pasted, pasted + '1'}},
    // A string cut short ends at the next ESC, which starts the next key.
    {"\x1b]11;rgb:0000\x1b[A", {0, 72}},
    {"\x1bPq#0;2;0\x1b\x1b", {27, 27}},
    // An ESC cuts a sequence short as any control does, and begins the next one.
    {"\x1b[\x1b[A", {27, '[', 0, 72}},
    {"\x1b[1\x1bOP", {27, 0, 59}},
    {"\x1bO\x1b", {27, 'O', 27}},
    // No sequence starts with ESC and a C1 control: that ESC is the ESC key.
    {"\x1b\x9b" "A", {27, 0, 72}},
    {"\x1b\xc2\x9b" "B", {27, 0, 80}},
    {"a\x1b[A\xc3\xa9\r\x1b[99~b\x7f\x1bOP", {'a', 0, 72, 130, 13, 'b', 8, 0, 59}},
};

TEST(KeyDecoder, EndOfInputSettlesWhatIsHeld) {
    for (const KeyCase& ending : endings) expect_codes_however_split(ending.bytes, ending.codes);
}

// Streams with pauses longer than the key wait (the empty pieces) inside them.
struct PausedCase {
    std::vector<std::string> pieces;
    std::vector<int> codes;
};

const PausedCase paused_streams[] = {
    {{"\r", "", "\n"}, {13}},                        // an LF however long after a CR is part of its Enter
    {{"\r", "", "", std::string(1, '\0')}, {13}},    // and so is a NUL
    {{"\r", "", "x\n"}, {13, 'x', 13}},              // but only right after it
    {{"\r\x1b", "", "\n"}, {13, 27, 13}},
    {{"\r\xc3", "", "\n"}, {13, 13}},                // a character cut short after it too
    {{"\n", "", "\n"}, {13, 13}},                    // an LF alone is Enter
    {{"\x1b", "", "[A"}, {27, '[', 'A'}},             // the rest of a key too late: ESC, then what came
    {{"\x1b[", "", "A"}, {27, '[', 'A'}},             // and when it only began one
    {{"\x1b[1", "", "A"}, {'A'}},                     // an unfinished sequence is dropped
    {{"\x1b]0;title", "", "x"}, {'x'}},               // and an unfinished string
    {{"\x1b]0;title\x1b", "", "\\x"}, {'\\', 'x'}},  // with its ESC, which is no ESC key
    {{"\xc3", "", "\xa9"}, {}},                       // a character cut in two is dropped
    {{"\x1b[200~1", "", "2y"}, {pasted, pasted + '1', '2', 'y'}},  // a paste whose end never came
};

TEST(KeyDecoder, APauseSettlesWhatIsHeld) {
    for (const PausedCase& stream : paused_streams) {
        std::string all;
        for (const std::string& piece : stream.pieces) all += piece;
        EXPECT_EQ(decode_chunks(stream.pieces), stream.codes) << shown(all);
    }
}

// The decoder waits for more exactly while what it took may go on: after an
// ESC, inside a sequence, string, character or paste. After a CR it holds
// nothing: its Enter is given, and a pause changes nothing.
TEST(KeyDecoder, WaitsWhileWhatItTookMayGoOn) {
    struct Case {
        std::string bytes;
        bool waits;
        std::vector<int> settled;  // what settling it gives
    };
    const Case cases[] = {
        {"\x1b", true, {27}}, {"\x1b[1;5", true, {}}, {"\x1b]0;t", true, {}}, {"\xe2\x96", true, {}},
        {"\r", false, {}},    {"a", false, {}},        {"\x1b[A", false, {}},   {"\x1b]0;t\x07", false, {}},
        {"\n", false, {}},   {"\x1b[200~12", true, {}}, {"\x1b[200~1\x1b[201~", false, {}},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        for (std::size_t at = 0; at < c.bytes.size();)
            at += decode_key(decoder, bytes + at, c.bytes.size() - at, utf8()).consumed;
        EXPECT_EQ(decoder_waits(decoder), c.waits) << shown(c.bytes);
        DecodedKey key = settle_key(decoder);
        EXPECT_EQ(std::vector<int>(key.codes, key.codes + key.count), c.settled) << shown(c.bytes);
    }
}

// Strings and sequences far longer than what the keyboard reads at once, cut
// into reads of that size with an edge at each byte of their opening and of
// their end, leave no key: not one of the letters inside them, which at the
// Dial line would step through the entries or take one.
TEST(KeyDecoder, StringsOfAnyLengthLeaveNoKey) {
    constexpr std::size_t read_size = 4096;  // what the keyboard reads at once
    struct Kind {
        std::string opening;
        std::string body;  // repeated to the length
        std::string end;
    };
    const Kind kinds[] = {
        {"\x1b]0;", "xy", "\x07"},         {"\x1b]0;", "xy", "\x1b\\"}, {"\x1bP", "xy", "\x1b\\"},
        {"\x1b_", "xy", "\x1b\\"},         {"\x1b^", "xy", "\x1b\\"},   {"\x1bX", "xy", "\x1b\\"},
        {"\x9d", "xy", "\x9c"},             {"\xc2\x90", "x\xc3\xa9", "\xc2\x9c"},
        {"\x1b[", "1;", "y"},                 {"\x9b", "12", "~"},
    };
    for (const Kind& kind : kinds) {
        for (std::size_t length : {5000u, 100000u}) {
            std::string stream = kind.opening;
            while (stream.size() < length - kind.end.size()) stream += kind.body;
            const std::size_t end_at = stream.size();
            stream += kind.end + "n";
            std::vector<std::size_t> first_reads{read_size};
            for (std::size_t i = 1; i <= kind.opening.size(); ++i) first_reads.push_back(i);
            for (std::size_t i = 0; i <= kind.end.size(); ++i) first_reads.push_back((end_at + i - 1) % read_size + 1);
            for (std::size_t first : first_reads) {
                std::vector<std::string> reads{stream.substr(0, first)};
                for (std::size_t at = first; at < stream.size(); at += read_size)
                    reads.push_back(stream.substr(at, read_size));
                EXPECT_EQ(decode_chunks(reads), std::vector<int>{'n'})
                    << shown(kind.opening) << " of " << length << " bytes, first read " << first;
            }
        }
    }
}

// A report of the cursor's position gives no key but comes out as a report,
// whole or a byte at a time; one of row 1 is F3 with a
// modifier, which sends the same bytes.
TEST(KeyDecoder, GivesReportsOfTheCursorsPosition) {
    struct Case {
        std::string bytes;
        std::vector<int> codes;
        int row;  // 0: nothing noted
        int column;
    };
    const Case cases[] = {
        {"\x1b[2;3R", {}, 2, 3},     {"\x1b[2;2R", {}, 2, 2},      {"\x9b" "12;40R", {}, 12, 40},
        {"x\x1b[2;3Ry", {'x', 'y'}, 2, 3},                          {"\x1b[1;3R", {0, 61}, 0, 0},
        {"\x1b[1;2R", {0, 61}, 0, 0}, {"\x1b[2R", {}, 0, 0},        {"\x1b[?2;3R", {}, 0, 0},
        {"\x1b[2;3;1R", {}, 0, 0},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {c.bytes.size(), std::size_t{1}}) {
            SCOPED_TRACE(shown(c.bytes) + (piece == 1 ? " byte by byte" : " whole"));
            KeyDecoder decoder;
            std::vector<int> codes;
            CursorReport report{0, 0};
            const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
            for (std::size_t at = 0; at < c.bytes.size();) {
                std::size_t length = std::min(piece, c.bytes.size() - at);
                DecodedKey key = decode_key(decoder, bytes + at, length, utf8());
                codes.insert(codes.end(), key.codes, key.codes + key.count);
                if (key.report.row != 0) {
                    EXPECT_EQ(report.row, 0) << "two reports";
                    report = key.report;
                }
                at += key.consumed;
            }
            EXPECT_EQ(codes, c.codes);
            EXPECT_EQ(report.row, c.row);
            EXPECT_EQ(report.column, c.column);
        }
    }
}

// The terminal's signal keys, read as bytes: typed between keys each is its
// signal key and no key code, the keys around it untouched; inside a paste
// they are pasted text like any other control. A decoder told no signal
// bytes takes them as the control codes they are.
TEST(KeyDecoder, SignalKeysOnlyWhenTyped) {
    struct Case {
        std::string bytes;
        std::vector<int> codes;
        std::vector<SignalKey> signal_keys;
    };
    const SignalKey interrupt = SignalKey::interrupt;
    const Case cases[] = {
        {"\x03", {}, {interrupt}},
        {"a\x1c" "b", {'a', 'b'}, {SignalKey::quit}},
        {"\x1a\x03", {}, {SignalKey::suspend, interrupt}},
        {"\x1b\x03", {27}, {interrupt}},  // after ESC: the ESC key, then the signal key
        {"\x1b[\x03", {27, '['}, {interrupt}},
        {"\x1b[200~1\x03\x1a\x1c" "2\x1b[201~\x03", {pasted, pasted + '1', pasted + '2'}, {interrupt}},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {c.bytes.size(), std::size_t{1}}) {
            SCOPED_TRACE(shown(c.bytes) + (piece == 1 ? " byte by byte" : " whole"));
            KeyDecoder decoder;
            decoder_take_signal_bytes(decoder, {3, 0x1c, 0x1a});
            std::vector<int> codes;
            std::vector<SignalKey> signal_keys;
            const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
            for (std::size_t at = 0; at < c.bytes.size();) {
                DecodedKey key = decode_key(decoder, bytes + at, std::min(piece, c.bytes.size() - at), utf8());
                codes.insert(codes.end(), key.codes, key.codes + key.count);
                if (key.signal_key != SignalKey::none) signal_keys.push_back(key.signal_key);
                at += key.consumed;
            }
            DecodedKey settled = settle_key(decoder);
            codes.insert(codes.end(), settled.codes, settled.codes + settled.count);
            EXPECT_EQ(codes, c.codes);
            EXPECT_EQ(signal_keys, c.signal_keys);
        }
    }
    EXPECT_EQ(decode_chunks({"\x03\x1a"}), (std::vector<int>{3, 0x1a}));
}

struct SetKeyCase {
    const char* codeset;
    std::string bytes;
    std::vector<int> codes;
};

// Keys typed on a terminal whose locale is not UTF-8: each byte above 0x7F is
// the code its glyph has, or nothing; 0x80-0x9F are the C1 controls.
const SetKeyCase one_byte_keys[] = {
    {"ISO-8859-1", "\xe9", {130}},
    {"ISO-8859-1", "\xc7\xfc", {128, 129}},
    {"ISO-8859-1", "\xa3", {156}},
    {"ISO-8859-1", "\xa0", {255}},
    {"ISO-8859-1", "\xa9", {}},          // copyright sign: code page 437 has none
    {"ISO-8859-1", "\xc3\xa9", {}},      // UTF-8 read as Latin-1: neither character has a code
    {"ISO-8859-1", "\x85", {}},
    {"ISO-8859-1", "\x9b" "A", {0, 72}},
    {"ISO-8859-1", "\xc2\x9b" "A", {0, 72}},
    {"ISO-8859-1", "\x8fP", {0, 59}},
    {"ISO-8859-1", "\x9d" "11;rgb:0000/0000/0000\x9c", {}},
    {"ISO-8859-1", "\x90" "1$r0m\x1b\\", {}},
    {"ISO-8859-1", "\x1b]0;caf\xe9\x9c", {}},
    {"ISO-8859-1", "\x1b\xe9", {27, 130}},  // Alt with a letter: ESC, then the letter
    {"ISO-8859-1", "a\r\x7f\x1b[A\x1bOP", {'a', 13, 8, 0, 72, 0, 59}},
    {"ANSI_X3.4-1968", "\xe9", {}},
    {"ANSI_X3.4-1968", "\x9b" "B", {0, 80}},
    {"KOI8-R", "\xa0", {205}},            // double horizontal line
    {"KOI8-R", "\xc1", {}},               // Cyrillic a
    {"CP850", "\xe1", {225}},
    {"CP850", "\x82", {}},
};

TEST(KeyDecoder, OneByteSetsGiveTheCodesOfTheirGlyphs) {
    for (const SetKeyCase& key : one_byte_keys) {
        SCOPED_TRACE(key.codeset);
        Charset charset = charset_named(key.codeset);
        ASSERT_FALSE(charset.utf8);
        expect_codes_however_split(key.bytes, key.codes, charset);
        std::vector<int> codes = key.codes;
        codes.push_back('x');
        expect_codes_however_split(key.bytes + "x", codes, charset);
    }
}

}  // namespace
