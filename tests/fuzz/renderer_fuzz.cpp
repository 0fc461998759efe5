// Fuzzes the renderer against a terminal emulator. Random screen calls (writes
// of any bytes, moves, colours, clears, the cursor) change the screen model;
// at fuzzed points the real renderer sends what changed, with the colours in
// effect kept from one flush to the next, and libvterm plays it. Its screen
// must then show every cell as the code page's chart (glyph_chart.h) and the
// cell's colours say, and the cursor as the model has it; the output must
// hold no control byte but the ESC of a control sequence and no C1 control;
// an unchanged frame must cost no byte; a terminal whose locale is ASCII must
// get one printable byte per cell; and after a resize, or a resume from a
// screen another program wrote over, a repaint must bring the whole screen
// back and turn bracketed paste on. After every frame the restore is played
// too, as if the program ended there: the cursor must stand at column 1 of
// the shell's row, shown, with the colours reset, autowrap on and bracketed
// paste off, the screen otherwise as it was; the target then puts the
// terminal back as the renderer left it and goes on.
#include <fuzzer/FuzzedDataProvider.h>
#include <vterm.h>

#include <cstddef>
#include <cstdint>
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
const std::string mode_reset_g0 = "\x1b(B\x0f";
const std::string mode_reset_keypad = "\x1b>";

// Fails on a control byte that does not start a control sequence, on a control
// sequence that is not a whole CSI, and on a C1 control in UTF-8.
void check_bytes(const std::string& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c == 0x1B && out.compare(i, mode_reset_g0.size(), mode_reset_g0) == 0) {
            i += mode_reset_g0.size() - 1;
        } else if (c == 0x1B && out.compare(i, mode_reset_keypad.size(), mode_reset_keypad) == 0) {
            i += mode_reset_keypad.size() - 1;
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
        } else if (c == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) <= 0x9F) {
            fail("a C1 control in the output");
        }
    }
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
    check_bytes(out);
    if (!shown.terminal.charset.utf8)
        for (char c : out)
            if (static_cast<unsigned char>(c) >= 0x80) fail("a byte beyond ASCII for an ASCII terminal");
    vt.feed(out);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Screen::reset();
    // A UTF-8 terminal, or one whose locale is plain ASCII: one byte per cell.
    static const Charset utf8 = charset_named("UTF-8");
    static const Charset ascii = charset_named("ANSI_X3.4-1968");
    static Shown shown;  // kept, as it is large; every field is set anew below
    shown.terminal.cells = Screen::cells();
    shown.terminal.attribute = unknown_attribute;
    shown.terminal.size = fuzzed_size(input);
    shown.terminal.charset = input.ConsumeIntegralInRange<int>(0, 3) == 0 ? ascii : utf8;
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
