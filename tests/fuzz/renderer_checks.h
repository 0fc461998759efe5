// The renderer target's checks of what the terminal emulator shows: each
// cell against the model and the chart of the terminal's character set (made
// from the code page's chart, glyph_chart.h, and the set's own bytes), the
// cursor, and the restore played as if the program ended. The target keeps
// track of the cells that may have changed since they were last checked
// (those the emulator reports written, erased or moved, and those the model
// changed), so a frame costs checks in proportion to what it changed.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>
#include <vterm.h>

#include <algorithm>
#include <string>

#include "charset.h"
#include "screen.h"
#include "terminal_output.h"
#include "vterm_screen.h"

// The columns of a row that may no longer be what was last checked: first
// to last, none when first is beyond last.
struct Span {
    int first = screen_columns + 1;
    int last = 0;
    void add(int from, int to) {
        first = std::min(first, from);
        last = std::max(last, to);
    }
};

// What a byte of a one-byte set shows when none does: a control, a byte the
// set has no character for, or the first of a longer one.
constexpr char32_t no_character = 0xFFFFFFFF;

// A terminal's character set as the target knows it, apart from the
// program's tables: in a one-byte set what each byte shows when it is sent
// alone (read with iconv), and the character each code's cell must show.
struct SetChart {
    bool utf8 = true;
    char32_t shows[256];     // in a one-byte set
    char32_t expected[256];  // a blank may also show as a no-break space in a one-byte set
};

// The chart of a UTF-8 terminal; with wide set, of one that draws the glyphs
// of ambiguous width two cells wide, and so gets their ASCII look-alikes.
void make_utf8_chart(SetChart& chart, bool wide);

// The chart of a one-byte set by its codeset name: each glyph the set has
// among its bytes 0xA0-0xFF as that, each other as its ASCII look-alike.
// Bytes 0x80-0x9F are C1 controls to a terminal, so the glyphs a set keeps
// there are ones it lacks. A set iconv does not know has ASCII alone.
void make_one_byte_chart(SetChart& chart, const char* codeset);

// The terminal as the renderer and the target know it: what the renderer
// keeps of it (what it has been told, its size and character set, the colours
// in effect), its character set's chart, and which of its cells may no longer
// be what was last checked.
struct Shown {
    ShownTerminal terminal;
    const SetChart* chart = nullptr;
    Span unchecked[screen_rows];
};

[[noreturn]] void fail(const char* what);

// The emulator's cell at a 1-based place, and its character (a blank for an empty cell).
VTermScreenCell cell_at(const VtermScreen& vt, int row, int column);
char32_t character_of(const VTermScreenCell& cell);

// Append a number in decimal, and the SGR that sets a cell attribute's
// colours, from a reset.
void append_decimal(std::string& out, int value);
void append_sgr(std::string& out, unsigned char attribute);

// Marks the cells of an area within the screen's 25 x 80 as to be checked.
void mark(Shown& shown, const VtermArea& area);

// Forgets what the emulator reported, keeping the room it took.
void forget_changes(VtermScreen& vt);

// Marks what the emulator reported changing since the last time, and forgets it.
void mark_changes(Shown& shown, VtermScreen& vt);

// Marks the cells where the model differs from what the terminal was told.
// Returns true when nothing of the frame differs, the cursor included.
bool mark_model_changes(Shown& shown, const ScreenCells& now);

// Fails unless the marked cells that lie within the terminal show the
// model's, and the cursor is as the model has it; then nothing is marked.
void check_screen(Shown& shown, const VtermScreen& vt, const ScreenCells& now);

// Plays the restore of the frame shown, as if the program ended here, checks
// what the terminal is left with, then puts it back as the renderer left it.
void check_restore(Shown& shown, VtermScreen& vt, FuzzedDataProvider& input);
