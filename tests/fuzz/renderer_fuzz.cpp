// Fuzzes the renderer against a terminal emulator. Random screen calls (writes
// of any bytes, moves, colours, clears, the cursor) change the screen model;
// at fuzzed points the real renderer sends what changed, with the colours in
// effect kept from one flush to the next, and libvterm plays it. Its screen
// must then show every cell's glyph in the cell's colours, and the cursor as
// the model has it; the output must hold no control byte but the ESC of a
// control sequence and no C1 control; an unchanged frame must cost no byte; and
// a terminal whose locale is ASCII must get one printable byte per cell; and
// after a resize, or a resume from a screen another program wrote over, a
// repaint must bring the whole screen back.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "charset.h"
#include "screen.h"
#include "terminal_output.h"
#include "vterm_screen.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "renderer_fuzz: %s\n", what);
    std::abort();
}

// The one control string a repaint may send that is no CSI: G0 back to ASCII, and shift-in.
const std::string mode_reset_g0 = "\x1b(B\x0f";

// Fails on a control byte that does not start a control sequence, on a control
// sequence that is not a whole CSI, and on a C1 control in UTF-8.
void check_bytes(const std::string& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (out.compare(i, mode_reset_g0.size(), mode_reset_g0) == 0) {
            i += mode_reset_g0.size() - 1;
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

// Fails unless the emulator shows the model within the terminal's size.
void check_screen(const VtermScreen& vt, const ScreenCells& now, TerminalSize size, const Charset& charset) {
    const int rows = std::min(size.rows, screen_rows);
    const int columns = std::min(size.columns, screen_columns);
    for (int row = 1; row <= rows; ++row)
        for (int column = 1; column <= columns; ++column) {
            const Cell& cell = now.cells[row - 1][column - 1];
            VtermCell shown = vt.cell(row, column);
            if (shown.text != charset_glyph(charset, cell.byte)) fail("a cell does not show its glyph");
            if (shown.foreground != (cell.attribute & 15)) fail("a cell has the wrong foreground");
            if (shown.background != ((cell.attribute >> 4) & 7)) fail("a cell has the wrong background");
            if (shown.blink != ((cell.attribute & 0x80) != 0)) fail("a cell blinks wrongly");
        }
    if (vt.cursor_visible() != now.cursor_visible) fail("the cursor is shown or hidden wrongly");
    if (!now.cursor_visible) return;
    int row = std::clamp(now.position.row, 1, size.rows);
    int column = std::clamp(now.position.column, 1, size.columns);
    if (vt.cursor_row() != row || vt.cursor_column() != column) fail("the cursor is not at the text position");
}

// Renders what changed (everything with repaint), plays it and checks the result.
void flush(VtermScreen& vt, ShownTerminal& shown, bool repaint) {
    std::string out;
    const ScreenCells& now = Screen::cells();
    shown.repaint = repaint;
    render_changes(shown, now, out);
    check_bytes(out);
    if (!shown.charset.utf8)
        for (char c : out)
            if (static_cast<unsigned char>(c) >= 0x80) fail("a byte beyond ASCII for an ASCII terminal");
    vt.feed(out);
    check_screen(vt, now, shown.size, shown.charset);
    out.clear();
    render_changes(shown, now, out);
    if (!out.empty()) fail("bytes sent for an unchanged frame");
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Screen::reset();
    // A UTF-8 terminal, or one whose locale is plain ASCII: one byte per cell.
    static const Charset utf8 = charset_named("UTF-8");
    static const Charset ascii = charset_named("ANSI_X3.4-1968");
    ShownTerminal shown;
    shown.cells = Screen::cells();
    shown.size = {input.ConsumeIntegralInRange<int>(1, 40), input.ConsumeIntegralInRange<int>(1, 120)};
    shown.charset = input.ConsumeIntegralInRange<int>(0, 3) == 0 ? ascii : utf8;
    // A terminal as the terminal layer leaves it at start, autowrap off.
    auto fresh_terminal = [](TerminalSize size) {
        auto made = std::make_unique<VtermScreen>(size.rows, size.columns);
        made->feed("\x1b[?7l");
        return made;
    };
    std::unique_ptr<VtermScreen> terminal = fresh_terminal(shown.size);
    terminal->feed(garbage(input));
    flush(*terminal, shown, true);
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange<int>(0, 9)) {
        case 0:
        case 1: {
            std::string text = input.ConsumeRandomLengthString(90);
            Screen::write(text.c_str());
            break;
        }
        case 2: Screen::move_to(input.ConsumeIntegralInRange<int>(-2, 27), input.ConsumeIntegralInRange<int>(-2, 82)); break;
        case 3: Screen::set_foreground(input.ConsumeIntegralInRange<int>(-1, 33)); break;
        case 4: Screen::set_background(input.ConsumeIntegral<std::int32_t>()); break;
        case 5: Screen::clear(0); break;
        case 6: Screen::set_cursor_visible(input.ConsumeBool() ? 1 : 0); break;
        case 7: flush(*terminal, shown, false); break;
        case 8:  // a resize: the terminal's contents are unknown, so all is sent again
            // The emulator is made anew at the new size: libvterm 0.1's own
            // resize can read outside its buffers when text follows it.
            shown.size = {input.ConsumeIntegralInRange<int>(1, 40), input.ConsumeIntegralInRange<int>(1, 120)};
            terminal = fresh_terminal(shown.size);
            terminal->feed(garbage(input));
            flush(*terminal, shown, true);
            break;
        default:  // a resume after another program wrote on the screen
            terminal->feed(garbage(input));
            flush(*terminal, shown, true);
            break;
        }
    }
    flush(*terminal, shown, false);
    return 0;
}
