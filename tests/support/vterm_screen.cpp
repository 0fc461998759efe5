// A libvterm terminal fed with what a program wrote, read back cell by cell.
// Colours come back as the program's own palette numbers (the PC order), so a
// test can compare them with the attributes it drew with.
#include "vterm_screen.h"

#include <vterm.h>

#include <cstdint>

// Appends the UTF-8 form of a code point.
void utf8_append(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

namespace {

// The ANSI colour index (red 1, green 2, ...) for each PC colour (blue 1, green 2, ...).
// The mapping swaps bits 0 and 2, so it is its own inverse.
constexpr int pc_from_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC palette number of an ANSI index 0-15, or -1 for the rest of the 256.
int palette_from_index(int index) {
    if (index < 8) return pc_from_ansi[index];
    if (index < 16) return 8 + pc_from_ansi[index - 8];
    return -1;
}

// The PC palette number of a cell colour; -1 for the terminal's default colour.
// Some libvterm releases hand back indexed colours already turned into RGB, so
// an RGB colour is matched against the emulator's own first 16 palette entries.
int palette_from_color(const VtermScreen& s, const VTermColor& color, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&color)) return palette_from_index(color.indexed.idx);
    VTermState* state = vterm_obtain_state(s.vt);
    for (int index = 0; index < 16; ++index) {
        VTermColor entry;
        vterm_state_get_palette_color(state, index, &entry);
        vterm_screen_convert_color_to_rgb(s.screen, &entry);
        if (entry.rgb.red == color.rgb.red && entry.rgb.green == color.rgb.green &&
            entry.rgb.blue == color.rgb.blue)
            return palette_from_index(index);
    }
    return -1;
}

// Keeps what the emulator answers to queries, so a test can see or ignore it.
void on_output(const char* bytes, std::size_t length, void* user) {
    static_cast<VtermScreen*>(user)->replies.append(bytes, length);
}

// Follows the cursor's visibility, which libvterm reports only as a property change.
int on_termprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<VtermScreen*>(user)->cursor_shown = value->boolean != 0;
    return 1;
}

// A libvterm rectangle (0-based, its ends left out) as first and last rows and columns, 1-based.
VtermArea area_of(VTermRect rect) { return {rect.start_row + 1, rect.end_row, rect.start_col + 1, rect.end_col}; }

// Notes cells written or erased, when the test asks for it.
int on_damage(VTermRect rect, void* user) {
    auto* s = static_cast<VtermScreen*>(user);
    if (s->record_changes) s->changes.damaged.push_back(area_of(rect));
    return 1;
}

// Notes a move of cells, when the test asks for it. The emulator moves them
// whatever this returns; returning 1 only says the move need not also be
// reported as damage.
int on_moverect(VTermRect dest, VTermRect src, void* user) {
    auto* s = static_cast<VtermScreen*>(user);
    if (!s->record_changes) return 0;
    s->changes.moved.emplace_back(area_of(dest), area_of(src));
    return 1;
}

// Only these callbacks are set; the rest stay null whatever fields the
// library's version of the struct has.
VTermScreenCallbacks make_screen_callbacks() {
    VTermScreenCallbacks callbacks{};
    callbacks.damage = on_damage;
    callbacks.moverect = on_moverect;
    callbacks.settermprop = on_termprop;
    return callbacks;
}

const VTermScreenCallbacks screen_callbacks = make_screen_callbacks();

// The libvterm cell at a 1-based position; a blank one outside the screen.
VTermScreenCell cell_at(const VtermScreen& s, int row, int column) {
    VTermScreenCell cell{};
    VTermPos pos{row - 1, column - 1};
    if (row < 1 || row > s.rows || column < 1 || column > s.columns ||
        !vterm_screen_get_cell(s.screen, pos, &cell)) {
        cell = VTermScreenCell{};
        cell.fg.type = VTERM_COLOR_DEFAULT_FG;
        cell.bg.type = VTERM_COLOR_DEFAULT_BG;
    }
    return cell;
}

// The UTF-8 text of a cell: " " when empty, "" for the right half of a wide character.
std::string cell_text(const VTermScreenCell& cell) {
    if (cell.chars[0] == 0) return " ";
    if (cell.chars[0] == static_cast<std::uint32_t>(-1)) return "";
    std::string text;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) utf8_append(text, cell.chars[i]);
    return text;
}

}  // namespace

// Makes a UTF-8 terminal of the given size in its power-on state.
VtermScreen::VtermScreen(int new_rows, int new_columns) : rows(new_rows), columns(new_columns) {
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, on_output, this);
    screen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(screen, &screen_callbacks, this);
    vterm_screen_reset(screen, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt); }

// Passes bytes to the emulator as if the program had written them.
void VtermScreen::feed(std::string_view bytes) {
    if (!bytes.empty()) vterm_input_write(vt, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen);
}

// Changes the terminal's size, as a window resize would.
void VtermScreen::resize(int new_rows, int new_columns) {
    rows = new_rows;
    columns = new_columns;
    vterm_set_size(vt, rows, columns);
    vterm_screen_flush_damage(screen);
}

// The text and colours of one cell (1-based).
VtermCell VtermScreen::cell(int row, int column) const {
    VTermScreenCell c = cell_at(*this, row, column);
    return VtermCell{cell_text(c), palette_from_color(*this, c.fg, true), palette_from_color(*this, c.bg, false),
                     c.attrs.blink != 0};
}

// A whole row as UTF-8, one character per cell.
std::string VtermScreen::row_text(int row) const {
    std::string text;
    for (int column = 1; column <= columns; ++column) text += cell_text(cell_at(*this, row, column));
    return text;
}

// The cursor's row, 1-based.
int VtermScreen::cursor_row() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos.row + 1;
}

// The cursor's column, 1-based.
int VtermScreen::cursor_column() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos.col + 1;
}

// Whether the program has the cursor shown.
bool VtermScreen::cursor_visible() const { return cursor_shown; }

// Pastes nothing and looks at what the terminal sent for it: only the markers
// of a bracketed paste, or nothing at all. The replies are left as they were.
bool VtermScreen::brackets_pastes() {
    const std::size_t before = replies.size();
    vterm_keyboard_start_paste(vt);
    vterm_keyboard_end_paste(vt);
    const bool bracketed = replies.size() != before;
    replies.resize(before);
    return bracketed;
}
