// The model the fuzz targets check against. The layouts, the run and the keys
// are written here from what the programs must do, step by step as a user
// sees them, so that each target compares the code with a second, separate
// account of the same behaviour.
#include "model.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// clang-format off
//                           name          size   header entry number script empty extension dial line
const EditionFacts facts_r20 = {"ringwait20", 15050, 250, 74, 25, 52, ' ', "ASP",
                                "Dial? [yn] WHO='%s' @(%s) ASP(%s)", 0};
const EditionFacts facts_r11 = {"ringwait11", 6150, 150, 60, 25, 50, '.', "CMD",
                                "Dial? [yn] WHO='%s' @(%s) CMD(%s)", 15050};
// clang-format on

namespace {

constexpr int esc = 27;
constexpr int cr = 13;
constexpr int bsp = 8;
constexpr std::size_t who_checked = 24;  // leading bytes of who that tell an empty entry
constexpr int first_offered = 1;
constexpr int last_offered = 98;
constexpr std::int64_t day = 86400;

// The keyboard and the clock as the run sees them: a key read skips the waits
// before it, each wait moves the clock by its step.
struct KeyboardModel {
    const RunScenario& scenario;
    std::size_t next = 0;
    std::size_t next_step = 0;
    std::int64_t clock;
    long reads = 0;

    void tick() {
        clock += next_step < scenario.steps.size() ? scenario.steps[next_step++] : 1;
    }
    bool key_waiting() const { return next >= scenario.keys.size() || scenario.keys[next] != model_wait; }
    void wait() {
        ++next;
        tick();
    }
    int read() {
        while (!key_waiting()) wait();
        ++reads;
        return next < scenario.keys.size() ? scenario.keys[next++] : esc;
    }
    std::int64_t second_of_day() const { return ((clock % day) + day) % day; }
};

// The calls on the dial file, each counted by kind and matched with the plans.
struct FileCalls {
    const std::vector<FilePlan>& plans;
    int made[file_step_kinds] = {};

    FilePlan next(FileStep step) {
        int nth = ++made[static_cast<int>(step)];
        for (const FilePlan& plan : plans)
            if (plan.step == step && plan.nth == nth) return plan;
        return {step, nth, 0, static_cast<std::size_t>(-1)};
    }
    // A call that is tried again while interrupted; true when it finally works.
    bool succeeds(FileStep step) {
        for (;;) {
            FilePlan plan = next(step);
            if (plan.error != EINTR) return plan.error == 0;
        }
    }
};

// The text of an entry's field: from offset to its zero byte or the entry's end.
std::string field_text(const unsigned char* entry, std::size_t entry_size, std::size_t offset) {
    std::string text;
    for (std::size_t i = offset; i < entry_size && entry[i] != 0; ++i) text += static_cast<char>(entry[i]);
    return text;
}

bool in_use(const EditionFacts& e, const std::vector<unsigned char>& file, int index) {
    const unsigned char* who = file.data() + e.header + static_cast<std::size_t>(index) * e.entry;
    for (std::size_t i = 0; i < who_checked; ++i)
        if (who[i] != e.empty_byte) return true;
    return false;
}

// Row 4 while an entry is offered: the question, cut or padded to 80 columns.
std::string dial_line(const EditionFacts& e, const unsigned char* entry) {
    std::string who = field_text(entry, e.entry, 0);
    std::string number = field_text(entry, e.entry, e.number_at);
    std::string script = field_text(entry, e.entry, e.script_at);
    char text[512];
    std::snprintf(text, sizeof text, e.dial_format, who.c_str(), number.c_str(), script.c_str());
    std::string line(text);
    line.resize(80, ' ');
    return line;
}

bool same_letters(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] >= 'a' && a[i] <= 'z' ? a[i] - 32 : a[i]) != (b[i] >= 'a' && b[i] <= 'z' ? b[i] - 32 : b[i]))
            return false;
    return true;
}

// The names the search lists: the entries whose extension is the edition's, in any case.
std::vector<std::string> listed_names(const EditionFacts& e, const std::vector<std::string>& names) {
    std::vector<std::string> listed;
    for (const std::string& name : names) {
        std::size_t dot = name.rfind('.');
        if (dot != std::string::npos && same_letters(name.substr(dot + 1), e.extension)) listed.push_back(name);
    }
    return listed;
}

// The script dialogue on the dial slot's script field.
void choose_script(const EditionFacts& e, KeyboardModel& keys, unsigned char* slot, const std::vector<std::string>& names,
                   RunPrediction& p) {
    unsigned char* field = slot + e.script_at;
    for (;;) {
        int key = keys.read();
        if (key == esc || key == 'n') return;
        if (key == 'y') break;
    }
    p.searched = true;
    std::vector<std::string> listed = listed_names(e, names);
    if (listed.empty()) {
        field[0] = 0;
        return;
    }
    for (std::size_t shown = 0;; shown = (shown + 1) % listed.size()) {
        std::string base = listed[shown].substr(0, listed[shown].find('.')).substr(0, 8);
        std::memcpy(field, base.data(), base.size());
        field[base.size()] = 0;
        int key = keys.read();
        if (key == esc) {
            field[0] = 0;
            return;
        }
        if (key == 'y' || key == 'Y') return;
    }
}

// Writes the slot back as the plans let it; false when the run must end.
bool write_back(const EditionFacts& e, FileCalls& calls, const unsigned char* slot, std::vector<unsigned char>& file) {
    if (!calls.succeeds(FileStep::identify_path)) return false;
    std::size_t done = 0;
    while (done < e.entry) {
        FilePlan plan = calls.next(FileStep::write);
        if (plan.error == EINTR) continue;
        if (plan.error != 0) return false;
        std::size_t n = std::min(e.entry - done, plan.most);
        if (n == 0) return false;
        std::memcpy(file.data() + e.header + done, slot + done, n);
        done += n;
    }
    if (!calls.succeeds(FileStep::sync)) return false;
    FilePlan close = calls.next(FileStep::close);
    return close.error == 0 || close.error == EINTR;  // an interrupted close has still closed
}

// The time typed before CR, or -1 for ESC; 0 means now. A field stops at
// 65535, so a huge number is refused rather than wrapped round to a valid one.
std::int64_t enter_time(KeyboardModel& keys) {
    for (;;) {
        long fields[3] = {0, 0, 0};
        int field = 0;
        int key = 0;
        while (key != cr && key != bsp) {
            key = keys.read();
            if (key == esc) return -1;
            if (key >= '0' && key <= '9' && field < 3) {
                fields[field] = fields[field] * 10 + (key - '0');
                if (fields[field] > 65535) fields[field] = 65535;
            } else if (key == ':' && field < 3) {
                ++field;
            }
        }
        if (key == bsp) continue;
        if (fields[0] == 0 && fields[1] == 0 && fields[2] == 0) return 0;
        if (field < 3 && fields[0] < 24 && fields[1] < 60 && fields[2] < 60)
            return (fields[0] * 60 + fields[1]) * 60 + fields[2];
    }
}

// The countdown: 0 when the call is due, 4 when a key came first. The call is
// due in the requested second, or when the clock went forward by less than
// half a day and the requested second lies in what it passed over.
int count_down(KeyboardModel& keys, std::int64_t target) {
    std::int64_t previous = -1;
    for (;;) {
        std::int64_t now = keys.second_of_day();
        bool due = now == target;
        if (!due && previous >= 0) {
            std::int64_t forward = ((now - previous) % day + day) % day;
            std::int64_t ahead = ((target - previous) % day + day) % day;
            due = forward < day / 2 && ahead >= 1 && ahead <= forward;
        }
        previous = now;
        if (due) return 0;
        if (keys.key_waiting()) {
            keys.read();
            return 4;
        }
        keys.wait();
    }
}

}  // namespace

RunPrediction predict_run(const RunScenario& s) {
    RunPrediction p{4, s.file, 0, {}, false};
    if (s.path != PathKind::dial_file) return p;
    const EditionFacts& e = *s.edition;
    FileCalls calls{s.plans};
    if (!calls.succeeds(FileStep::identify_path) || !calls.succeeds(FileStep::open) ||
        !calls.succeeds(FileStep::identify))
        return p;
    if (s.file.size() < e.file_size || (e.later_size != 0 && s.file.size() >= e.later_size)) return p;
    for (std::size_t done = 0; done < e.file_size;) {
        FilePlan plan = calls.next(FileStep::read);
        if (plan.error == EINTR) continue;
        std::size_t n = std::min(e.file_size - done, plan.most);
        if (plan.error != 0 || n == 0) return p;
        done += n;
    }
    bool any = false;
    for (int i = first_offered; i <= last_offered; ++i) any = any || in_use(e, s.file, i);
    if (!any) return p;

    KeyboardModel keys{s, 0, 0, s.clock_start, 0};
    int chosen = first_offered;
    for (;; chosen = chosen == last_offered ? first_offered : chosen + 1) {
        if (!in_use(e, s.file, chosen)) continue;
        const unsigned char* entry = s.file.data() + e.header + static_cast<std::size_t>(chosen) * e.entry;
        p.dial_lines.push_back(dial_line(e, entry));
        int key = keys.read();
        if (key == esc) {
            p.key_reads = keys.reads;
            return p;
        }
        if (key == 'y' || key == 'Y') break;
    }
    std::vector<unsigned char> slot(s.file.begin() + static_cast<long>(e.header + chosen * e.entry),
                                    s.file.begin() + static_cast<long>(e.header + (chosen + 1) * e.entry));
    choose_script(e, keys, slot.data(), s.names, p);
    bool written = write_back(e, calls, slot.data(), p.file);
    p.key_reads = keys.reads;
    if (!written) return p;

    std::int64_t target = enter_time(keys);
    if (target == 0) p.status = 0;
    if (target > 0) p.status = count_down(keys, target);
    p.key_reads = keys.reads;
    return p;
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
    {"\x1b[2~", 82}, {"\x1b[3~", 83}, {"\x1b[3;5~", 83}, {"\x1b[5~", 73}, {"\x1b[6~", 81},
    {"\x1b[5$", 73}, {"\x1b[6^", 81}, {"\x1b[3@", 83},                  // rxvt's editing keys
    {"\x1bOP", 59}, {"\x1bOQ", 60}, {"\x1bOR", 61}, {"\x1bOS", 62},    // F1-F4 of xterm
    {"\x1b[1;2P", 59}, {"\x1b[1;5S", 62},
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
const char* const c1_nothing[] = {"\x9b" "99z", "\x9d" "0;t\x07", "\x90" "1$r0m\x9c", "\x9d" "11;rgb:0/0/0\x1b\\",
                                  "\x9f" "x\x9c", "\x9c"};
const char* const utf8_c1_nothing[] = {"\xc2\x9b" "99z", "\xc2\x9d" "0;t\xc2\x9c"};

// Bytes that stand for no key: terminal reports, strings and unknown sequences.
const char* const nothing[] = {
    "\x1b[99;99z", "\x1b[?1;2c", "\x1b[>0;276;0c", "\x1b[12;40R", "\x1b[201~", "\x1b[I", "\x1b[O",
    "\x1bOz", "\x1b[<0;57;8M", "\x1b[<0;3;4m",
    "\x1b[11;11;11;11;11;11;11;11;11;11;11;11;11;11;11;11;11;11;11;11z",  // longer than any key
    "\x1b[M Y8", "\x1b[M#!!", "\x1b[M`\x7f\x7f",                           // X10 mouse reports
    "\x1b]11;rgb:0000/0000/0000\x1b\\", "\x1b]0;title\x07", "\x1bP1$r0m\x1b\\", "\x1bP>|xterm(388)\x1b\\",
    "\x1b_app\x1b\\", "\x1b^private\x1b\\", "\x1bXstring\x1b\\",
    "\x1bx", "\x1b" "a", "\x1b" "1", "\x1b ",                              // Alt with a key
};

std::vector<KnownKey> build_known_keys(bool utf8) {
    std::vector<KnownKey> all;
    for (const TerminalKey& key : terminal_keys) all.push_back({key.bytes, {0, key.scan}, false});
    for (const TerminalKey& key : c1_keys) all.push_back({key.bytes, {0, key.scan}, false});
    for (const Letter& letter : letters) {
        if (utf8) all.push_back({letter.utf8, {letter.code}, false});
        if (!utf8 && letter.latin1 != 0) all.push_back({std::string(1, static_cast<char>(letter.latin1)), {letter.code}, false});
    }
    for (const char* bytes : nothing) all.push_back({bytes, {}, false});
    for (const char* bytes : c1_nothing) all.push_back({bytes, {}, false});
    if (utf8) {
        for (const char* bytes : utf8_c1_nothing) all.push_back({bytes, {}, false});
        all.push_back({"\xe2\x82\xac", {}, false});  // a letter the PC lacks
    }
    all.push_back({"\r", {13}, true});  // an LF or NUL right after it would be part of its Enter
    all.push_back({"\n", {13}, false});
    all.push_back({"\x7f", {8}, false});
    all.push_back({"\x08", {8}, false});
    all.push_back({"\t", {9}, false});
    all.push_back({"\x01", {1}, false});
    all.push_back({"\x1a", {26}, false});
    all.push_back({std::string(1, '\0'), {0, 3}, false});  // Ctrl-@, as the PC gives it
    all.push_back({"\x1b", {27}, true});
    for (int c = 0x20; c < 0x7F; ++c) all.push_back({std::string(1, static_cast<char>(c)), {c}, false});
    return all;
}

}  // namespace

const std::vector<KnownKey>& known_keys(bool utf8) {
    static const std::vector<KnownKey> in_utf8 = build_known_keys(true);
    static const std::vector<KnownKey> in_latin1 = build_known_keys(false);
    return utf8 ? in_utf8 : in_latin1;
}
