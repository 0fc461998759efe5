// The model the fuzz targets check against: the layouts and texts of the two
// editions, the name rule of the directory search and the known keys, written
// from what the programs must do, so that each target compares the code with
// a second, separate account of the same behaviour. The run itself is in
// run_model.cpp.
#include "model.h"

#include <cstring>

// clang-format off
//                           name          title
const EditionFacts facts_r20 = {"ringwait20", " RINGWAIT Release 2.0 ",
//                           size   header entry number script empty extension
                                15050, 250, 74, 25, 52, ' ', "ASP",
                                "\n\rDo you want to add a script file? [Yn]", 36,
                                "No .ASP files found", 0, "2.0"};
const EditionFacts facts_r11 = {"ringwait11", " RINGWAIT Release 1.1 ",
                                6150, 150, 60, 25, 50, '.', "CMD",
                                "\n\rDo you want to add a command file? [Yn]", 37,
                                "No .CMD files found", 15050, "1.1"};
// clang-format on

bool same_letters(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] >= 'a' && a[i] <= 'z' ? a[i] - 32 : a[i]) != (b[i] >= 'a' && b[i] <= 'z' ? b[i] - 32 : b[i]))
            return false;
    return true;
}

std::string dos_name(const std::string& entry, const char* extension) {
    std::size_t dot = entry.find('.');
    if (dot == std::string::npos || entry.find('.', dot + 1) != std::string::npos) return "";
    if (dot < 1 || dot > 8 || !same_letters(entry.substr(dot + 1), extension)) return "";
    std::string name;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        char c = entry[i];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        bool digit = c >= '0' && c <= '9';
        if (i != dot && !letter && !digit && std::strchr("!#$%&'()-@^_`{}~", c) == nullptr) return "";
        name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    return name;
}

namespace {

// The keys of a terminal: the cursor, editing and function keys of xterm, rxvt
// and the Linux console, each with its PC scan code.
struct TerminalKey {
    const char* bytes;
    int scan;
};

const TerminalKey terminal_keys[] = {
    {"\x1b[A", 72}, {"\x1b[B", 80}, {"\x1b[C", 77}, {"\x1b[D", 75},      // cursor keys
    {"\x1bOA", 72}, {"\x1bOB", 80}, {"\x1bOC", 77}, {"\x1bOD", 75},      // in application mode
    {"\x1b[1;5A", 72}, {"\x1b[1;2B", 80}, {"\x1b[1;3C", 77}, {"\x1b[1;8D", 75},  // with modifiers
    {"\x1b[a", 72}, {"\x1b[d", 75}, {"\x1bOb", 80}, {"\x1bOc", 77},      // rxvt's shifted and controlled
    {"\x1b[H", 71}, {"\x1bOH", 71}, {"\x1b[1~", 71}, {"\x1b[7~", 71}, {"\x1b[1;5H", 71},  // Home
    {"\x1b[F", 79}, {"\x1bOF", 79}, {"\x1b[4~", 79}, {"\x1b[8~", 79},   // End
    {"\x1b[Z", 15}, {"\x1b[1;2Z", 15},                                 // Shift-Tab
    {"\x1b[2~", 82}, {"\x1b[3~", 83}, {"\x1b[3;5~", 83}, {"\x1b[5~", 73}, {"\x1b[6~", 81},
    {"\x1b[5$", 73}, {"\x1b[6^", 81}, {"\x1b[3@", 83},                  // rxvt's editing keys
    {"\x1bOP", 59}, {"\x1bOQ", 60}, {"\x1bOR", 61}, {"\x1bOS", 62},    // F1-F4 of xterm
    {"\x1b[1;2P", 59}, {"\x1b[1;5S", 62},
    {"\x1b[1;2R", 61}, {"\x1b[1;3R", 61},  // Shift- and Alt-F3, which look like reports of row 1
    {"\x1b[11~", 59}, {"\x1b[12~", 60}, {"\x1b[13~", 61}, {"\x1b[14~", 62},  // of rxvt
    {"\x1b[[A", 59}, {"\x1b[[B", 60}, {"\x1b[[C", 61}, {"\x1b[[D", 62}, {"\x1b[[E", 63},  // of the console
    {"\x1b[15~", 63}, {"\x1b[17~", 64}, {"\x1b[18~", 65}, {"\x1b[19~", 66}, {"\x1b[20~", 67},
    {"\x1b[21~", 68}, {"\x1b[23~", 133}, {"\x1b[24~", 134}, {"\x1b[24;2~", 134},
};

// Letters and signs of code page 437, as UTF-8 and, where ISO 8859-1 has
// them, as its byte (0 where it has not), with their codes.
struct Letter {
    const char* utf8;
    unsigned char latin1;
    int code;
};

const Letter letters[] = {
    {"\u00e9", 0xE9, 130}, {"\u00fc", 0xFC, 129}, {"\u00c4", 0xC4, 142}, {"\u00f1", 0xF1, 164},
    {"\u00a3", 0xA3, 156}, {"\u00df", 0xDF, 225}, {"\u03a3", 0, 228},    {"\u2591", 0, 176},
    {"\u2550", 0, 205},    {"\u03b1", 0, 224},    {"\u00ff", 0xFF, 152}, {"\u00b0", 0xB0, 248},
    {"\u00b7", 0xB7, 250}, {"\u00b2", 0xB2, 253}, {"\u00c7", 0xC7, 128}, {"\u2320", 0, 244},
};

// The 8-bit forms of a few keys and reports, as raw C1 bytes; in UTF-8 also
// as the characters U+0080-U+009F.
const TerminalKey c1_keys[] = {{"\x9b" "A", 72}, {"\x8f" "P", 59}, {"\x9b" "24~", 134}};
const TerminalKey utf8_c1_keys[] = {{"\xc2\x9b" "B", 80}, {"\xc2\x8f" "Q", 60}};
const char* const c1_nothing[] = {"\x9b" "99z", "\x9d" "0;t\x07", "\x90" "1$r0m\x9c", "\x9d" "11;rgb:0/0/0\x1b\\",
                                  "\x9f" "x\x9c", "\x9c"};
const char* const utf8_c1_nothing[] = {"\xc2\x9b" "99z", "\xc2\x9d" "0;t\xc2\x9c"};

// Bytes that stand for no key: terminal reports, strings and unknown sequences.
const char* const nothing[] = {
    "\x1b[99;99z", "\x1b[?1;2c", "\x1b[>0;276;0c", "\x1b[201~", "\x1b[I", "\x1b[O",
    "\x1bOz", "\x1b[<0;57;8M", "\x1b[<0;3;4m",
    "\x1b[11;11;11;11;11;11;11;11;11;11;11;11;11;11;11;11;11;11;11;11z",  // longer than any key
    "\x1b[M Y8", "\x1b[M#!!", "\x1b[M`\x7f\x7f",                           // X10 mouse reports
    "\x1b]11;rgb:0000/0000/0000\x1b\\", "\x1b]0;title\x07", "\x1bP1$r0m\x1b\\", "\x1bP>|xterm(388)\x1b\\",
    "\x1b_app\x1b\\", "\x1b^private\x1b\\", "\x1bXstring\x1b\\",
    "\x1b\\",                                                             // ST on its own
    "\x1bOk", "\x1bOn",                                                    // keypad keys that are none here
};

// Alt with a key, or an ESC that tmux sent together with the next key: the
// ESC key, then that key.
const char alt_keys[] = {'x', 'a', '1', ' ', 'n', '\x7f'};

// The keypad in application mode: its digits and Enter.
const KnownKey keypad_keys[] = {{"\x1bOp", {'0'}}, {"\x1bOq", {'1'}}, {"\x1bOu", {'5'}}, {"\x1bOy", {'9'}},
                                {"\x1bOM", {13}}};

// ESC and a sequence that a control cuts short (typed at once, or joined by
// tmux): the ESC key, the one character after it when nothing more came,
// then the control's own key.
const KnownKey cut_sequences[] = {{"\x1bO\r", {27, 'O', 13}}, {"\x1b[\x7f", {27, '[', 8}}, {"\x1b[2\t", {27, 9}}};

std::vector<KnownKey> build_known_keys(bool utf8) {
    std::vector<KnownKey> all;
    for (const TerminalKey& key : terminal_keys) all.push_back({key.bytes, {0, key.scan}});
    for (const TerminalKey& key : c1_keys) all.push_back({key.bytes, {0, key.scan}});
    for (const Letter& letter : letters) {
        if (utf8) all.push_back({letter.utf8, {letter.code}});
        if (!utf8 && letter.latin1 != 0) all.push_back({std::string(1, static_cast<char>(letter.latin1)), {letter.code}});
    }
    for (const char* bytes : nothing) all.push_back({bytes, {}});
    for (char c : alt_keys) all.push_back({std::string("\x1b") + c, {27, c == '\x7f' ? 8 : c}});
    all.push_back({"\x1b\x1b[A", {27, 0, 72}});  // Alt-Up as rxvt sends it: ESC, then Up
    for (const KnownKey& key : keypad_keys) all.push_back(key);
    for (const KnownKey& key : cut_sequences) all.push_back(key);
    for (const char* bytes : c1_nothing) all.push_back({bytes, {}});
    all.push_back({"\x1b[12;40R", {}, {12, 40}});  // a report of the cursor's position
    if (utf8) {
        for (const TerminalKey& key : utf8_c1_keys) all.push_back({key.bytes, {0, key.scan}});
        for (const char* bytes : utf8_c1_nothing) all.push_back({bytes, {}});
        all.push_back({"\xe2\x82\xac", {}});  // a letter the PC lacks
    }
    // Enter: CR, LF, and CR with the LF or NUL that terminals in newline mode,
    // telnet and terminal servers send after it.
    all.push_back({"\r", {13}});
    all.push_back({"\n", {13}});
    all.push_back({"\r\n", {13}});
    all.push_back({std::string("\r\0", 2), {13}});
    all.push_back({"\x7f", {8}});
    all.push_back({"\x08", {8}});
    all.push_back({std::string(1, '\0'), {0, 3}});  // Ctrl-@, as the PC gives it
    all.push_back({"\x1b", {27}});
    // The other controls are their own codes.
    for (int c = 1; c < 0x20; ++c)
        if (c != '\b' && c != '\n' && c != '\r' && c != 0x1B) all.push_back({std::string(1, static_cast<char>(c)), {c}});
    for (int c = 0x20; c < 0x7F; ++c) all.push_back({std::string(1, static_cast<char>(c)), {c}});
    return all;
}

}  // namespace

const std::vector<KnownKey>& known_keys(bool utf8) {
    static const std::vector<KnownKey> in_utf8 = build_known_keys(true);
    static const std::vector<KnownKey> in_latin1 = build_known_keys(false);
    return utf8 ? in_utf8 : in_latin1;
}
