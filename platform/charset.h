// The terminal's character set: how the glyph of each screen code goes out and
// what code a typed byte stands for. A UTF-8 terminal gets the glyphs as UTF-8;
// any other gets exactly one printable byte per cell, so the terminal's cursor
// and the program's idea of it never drift apart.
#pragma once

#include <string>
#include <string_view>

// How cells go out to the terminal and how typed bytes come in.
struct Charset {
    bool utf8;                // glyphs as UTF-8; input is unused, output holds the ASCII look-alikes
    char output[256];         // the one byte that shows each code's glyph
    short input[256];         // the code a typed byte stands for, -1 for none (C1 controls, bytes the set lacks)
    // In UTF-8: the terminal draws glyphs of East Asian ambiguous width two
    // cells wide, so those go out as their one-cell look-alikes from output.
    bool wide_ambiguous = false;
};

// The character set of a codeset name as nl_langinfo(CODESET) gives it ("UTF-8", "ANSI_X3.4-1968",
// "ISO-8859-1", "ISO-8859-15", "KOI8-R", ...). UTF-8 in any spelling gives utf8; any other is built with iconv.
Charset charset_named(const char* codeset);

// The character set of the locale the environment chooses (LC_ALL, LC_CTYPE, LANG), read without
// changing the process's own locale.
Charset charset_of_locale();

// The bytes that show code in one cell: its UTF-8 glyph, or exactly one byte.
std::string_view charset_glyph(const Charset& charset, unsigned char code);


// The screen codes that show text as the keyboard reads characters in the
// set: each character of the set that code page 437 has becomes its code;
// every other byte (a control, one the set cannot decode, one of a character
// that code page 437 lacks) stays as it is, so that the screen shows its glyph.
std::string screen_codes(std::string_view text, const Charset& charset);
