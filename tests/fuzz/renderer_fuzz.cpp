// Fuzzes the renderer against a terminal emulator. Random screen calls (writes
// of any bytes, moves, colours, clears, the cursor) change the screen model;
// at fuzzed points the real renderer sends what changed, with the colours in
// effect kept from one flush to the next, and libvterm plays it. The terminal
// is a UTF-8 one, one that draws the glyphs of ambiguous width two cells
// wide, or one in the one-byte set of any locale Debian offers. Its screen
// must then show every cell as the chart of its set says (the code page's
// glyph, glyph_chart.h, where the set has it and the terminal draws it one
// cell wide, else its ASCII look-alike) in the cell's colours, and the cursor
// as the model has it; the output must hold no control byte but those of the
// control sequences, no C1 control (in a one-byte set no byte 0x80-0x9F), and
// in a one-byte set exactly one byte of the set per cell, read with iconv
// apart from the program's tables; an unchanged frame must cost no byte; and
// after a resize, or a resume from a screen another program wrote over, a
// repaint must bring the whole screen back and turn bracketed paste on. After
// every frame the restore is played too, as if the program ended there: the
// cursor must stand at column 1 of the shell's row, shown, with the colours
// reset, autowrap on and bracketed paste off, the screen otherwise as it was;
// the target then puts the terminal back as the renderer left it and goes on.
#include <fuzzer/FuzzedDataProvider.h>
#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "charset.h"
#include "renderer_checks.h"
#include "screen.h"
#include "terminal_output.h"
#include "vterm_screen.h"

namespace {

// The control strings a repaint may send that are no CSI: G0 back to ASCII
// and shift-in, and the keypad back to its numeric mode.
const std::string mode_resets[] = {"\x1b(B\x0f", "\x1b>"};

// The length of the mode reset at out[at], 0 for none.
std::size_t mode_reset_at(const std::string& out, std::size_t at) {
    for (const std::string& reset : mode_resets)
        if (out.compare(at, reset.size(), reset) == 0) return reset.size();
    return 0;
}

// Fails on a control byte that does not start a control sequence, on a
// control sequence that is not a whole CSI, on a C1 control (in UTF-8 its
// two-byte form, in a one-byte set the byte itself) and, in a one-byte set,
// on a byte that shows no character of it. Returns the bytes as the terminal
// reads them, in the UTF-8 the emulator takes: in a one-byte set each byte
// outside the control sequences as the character the set's chart gives it.
const std::string& check_bytes(const std::string& out, const SetChart& chart) {
    static std::string view;
    view.clear();
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        const std::size_t start = i;
        if (const std::size_t reset = c == 0x1B ? mode_reset_at(out, i) : 0; reset != 0) {
            i += reset - 1;
        } else if (c == 0x1B) {
            if (i + 1 >= out.size() || out[i + 1] != '[') fail("ESC that starts no control sequence");
            std::size_t j = i + 2;
            while (j < out.size() && static_cast<unsigned char>(out[j]) >= 0x20 &&
                   static_cast<unsigned char>(out[j]) <= 0x3F)
                ++j;
            if (j >= out.size() || static_cast<unsigned char>(out[j]) < 0x40 ||
                static_cast<unsigned char>(out[j]) > 0x7E)
                fail("a control sequence without its final byte");
            i = j;
        } else if (c < 0x20 || c == 0x7F) {
            fail("a raw control byte in the output");
        } else if (chart.utf8) {
            if (c == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) <= 0x9F)
                fail("a C1 control in the output");
            continue;
        } else {
            if (c >= 0x80 && c <= 0x9F) fail("a C1 control in the output");
            if (chart.shows[c] == no_character) fail("a byte that is no character of the terminal's set");
            utf8_append(view, chart.shows[c]);
            continue;
        }
        if (!chart.utf8) view.append(out, start, i + 1 - start);
    }
    return chart.utf8 ? out : view;
}

// Renders what changed (everything with repaint), plays it, checks the
// result, then checks the restore.
void flush(VtermScreen& vt, Shown& shown, bool repaint, FuzzedDataProvider& input) {
    static std::string out;
    out.clear();
    const ScreenCells& now = Screen::cells();
    bool unchanged = mark_model_changes(shown, now) && !repaint;
    if (repaint)
        for (Span& span : shown.unchecked) span.add(1, screen_columns);
    shown.terminal.repaint = repaint;
    render_changes(shown.terminal, now, out);
    if (unchanged && !out.empty()) fail("bytes sent for an unchanged frame");
    vt.feed(check_bytes(out, *shown.chart));
    if (repaint && !vt.brackets_pastes()) fail("a repaint leaves bracketed paste off");
    mark_changes(shown, vt);
    check_screen(shown, vt, now);
    check_restore(shown, vt, input);
    check_screen(shown, vt, now);
}

// Bytes that another program might leave on the screen: text, colours, modes.
std::string garbage(FuzzedDataProvider& input) {
    static const char* const pieces[] = {"\x1b[1;4;5;7m", "\x1b[31;42m", "hello", "\x1b[2J", "\x1b[10;10H",
                                         "\x1b[?25l", "\x1b[?25h", "\r\n", "\xe2\x95\x90", "\x1b[0m"};
    std::string text;
    int count = input.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < count; ++i) text += pieces[input.ConsumeIntegralInRange<int>(0, 9)];
    return text;
}

// A terminal as the terminal layer leaves it at start, autowrap off, that
// reports what changes on it. The emulators made are kept, the last few
// sizes, and one is reset to its state at power-on to be used again: making
// one costs more than several frames.
VtermScreen& fresh_terminal(TerminalSize size) {
    static std::vector<std::unique_ptr<VtermScreen>> made;
    for (const auto& kept : made)
        if (kept->rows == size.rows && kept->columns == size.columns) {
            kept->record_changes = false;
            vterm_screen_reset(kept->screen, 1);
            kept->cursor_shown = true;
            kept->replies.clear();
            kept->feed("\x1b[?7l");
            forget_changes(*kept);
            kept->record_changes = true;
            return *kept;
        }
    if (made.size() == 8) made.erase(made.begin());
    VtermScreen& terminal = *made.emplace_back(std::make_unique<VtermScreen>(size.rows, size.columns));
    terminal.feed("\x1b[?7l");
    // Changes in a row are reported as one span, not cell by cell.
    vterm_screen_set_damage_merge(terminal.screen, VTERM_DAMAGE_ROW);
    // The room the changes and replies take, taken at once rather than by
    // whichever later run first needs it: a run that allocates more than it
    // frees makes libFuzzer run it again looking for a leak.
    terminal.changes.damaged.reserve(64);
    terminal.changes.moved.reserve(4);
    terminal.replies.reserve(64);
    terminal.record_changes = true;
    return terminal;
}

// The most frames a run draws before its last. The renderer keeps nothing
// from one frame to the next but what it has shown and the colours in
// effect, so a run's later frames go the same ways as its first ones, while
// a run costs in proportion to its frames.
constexpr int most_frames = 16;

// A terminal size: up to 40 rows and 120 columns.
TerminalSize fuzzed_size(FuzzedDataProvider& input) {
    int rows = input.ConsumeIntegralInRange<int>(1, 40);
    return {rows, input.ConsumeIntegralInRange<int>(1, 120)};
}

// The one-byte sets drawn in, by the names locales give them: that of every
// locale Debian offers (the locales package's list) whose set is not UTF-8,
// ASCII (the C locale's), and the PC's own code pages 437 and 850, in which
// a locale can be made.
constexpr const char* one_byte_sets[] = {
    "ANSI_X3.4-1968", "ISO-8859-1",  "ISO-8859-2",  "ISO-8859-3",  "ISO-8859-5",  "ISO-8859-6",  "ISO-8859-7",
    "ISO-8859-8",     "ISO-8859-9",  "ISO-8859-10", "ISO-8859-13", "ISO-8859-14", "ISO-8859-15", "KOI8-R",
    "KOI8-U",         "KOI8-T",      "CP1251",      "CP1255",      "PT154",       "RK1048",      "TIS-620",
    "GEORGIAN-PS",    "ARMSCII-8",   "EUC-JP",      "EUC-KR",      "EUC-TW",      "GB2312",      "GBK",
    "GB18030",        "BIG5",        "BIG5-HKSCS",  "IBM437",      "IBM850",
};
constexpr int one_byte_count = static_cast<int>(std::size(one_byte_sets));

// A terminal's character set as the renderer takes it, and its chart.
struct TerminalSet {
    Charset charset;
    SetChart chart;
};

// The set of the terminal kind: 0 UTF-8, 1 UTF-8 drawing the glyphs of
// ambiguous width two cells wide, 2 on the one-byte sets. Each is made once.
const TerminalSet& terminal_set(int kind) {
    static TerminalSet sets[2 + one_byte_count];
    static bool made[2 + one_byte_count];
    TerminalSet& set = sets[kind];
    if (made[kind]) return set;
    if (kind < 2) {
        set.charset = charset_named("UTF-8");
        set.charset.wide_ambiguous = kind == 1;
        make_utf8_chart(set.chart, kind == 1);
    } else {
        set.charset = charset_named(one_byte_sets[kind - 2]);
        make_one_byte_chart(set.chart, one_byte_sets[kind - 2]);
    }
    made[kind] = true;
    return set;
}

// A terminal kind from one byte: UTF-8 for three eighths of them, the wide
// kind for one eighth, and each one-byte set for the rest in turn.
int fuzzed_kind(FuzzedDataProvider& input) {
    const int pick = input.ConsumeIntegral<std::uint8_t>();
    return pick < 96 ? 0 : pick < 128 ? 1 : 2 + (pick - 128) % one_byte_count;
}
static_assert(one_byte_count <= 128, "every one-byte set has a value of the byte");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Screen::reset();
    static Shown shown;  // kept, as it is large; every field is set anew below
    shown.terminal.cells = Screen::cells();
    shown.terminal.attribute = unknown_attribute;
    shown.terminal.size = fuzzed_size(input);
    const TerminalSet& set = terminal_set(fuzzed_kind(input));
    shown.terminal.charset = set.charset;
    shown.chart = &set.chart;
    VtermScreen* terminal = &fresh_terminal(shown.terminal.size);
    terminal->feed(garbage(input));
    flush(*terminal, shown, true, input);
    for (int frames = 0; input.remaining_bytes() > 0 && frames < most_frames;) {
        // The op, from the input's last bytes: bytes 0 and 255, which the
        // fuzzer's changes make most often, stand for a write and a move.
        switch (input.ConsumeIntegralInRange<int>(0, 15)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: {
            std::string text = input.ConsumeRandomLengthString(90);
            Screen::write(text.c_str());
            break;
        }
        case 5:
        case 15:
            Screen::move_to(input.ConsumeIntegralInRange<int>(-2, 27), input.ConsumeIntegralInRange<int>(-2, 82));
            break;
        case 6: Screen::set_foreground(input.ConsumeIntegralInRange<int>(-1, 33)); break;
        case 7: Screen::set_background(input.ConsumeIntegral<std::int32_t>()); break;
        case 8: Screen::clear(0); break;
        case 9: Screen::set_cursor_visible(input.ConsumeBool() ? 1 : 0); break;
        case 10:
            if (input.ConsumeBool()) {  // a resize: the terminal's contents are unknown, so all is sent again
                // The emulator is made anew at the new size: libvterm 0.1's own
                // resize can read outside its buffers when text follows it.
                shown.terminal.size = fuzzed_size(input);
                terminal = &fresh_terminal(shown.terminal.size);
            }
            // A resume after another program wrote on the screen, or a resize.
            terminal->feed(garbage(input));
            flush(*terminal, shown, true, input);
            ++frames;
            break;
        default:
            flush(*terminal, shown, false, input);
            ++frames;
            break;
        }
    }
    flush(*terminal, shown, false, input);
    static std::string again;  // nothing changed since: no byte may go out
    again.clear();
    render_changes(shown.terminal, Screen::cells(), again);
    if (!again.empty()) fail("bytes sent for an unchanged frame");
    return 0;
}
