// Code page 437, the character set of the PC text screen.
#pragma once

// The UTF-8 text of the glyph that shows byte code on the screen. Control codes
// have glyphs too (27 is a left arrow), so no byte reaches a terminal as a control.
const char* cp437_glyph(unsigned char code);

// The Unicode character of the glyph that shows byte code (0 shows as a blank).
char32_t cp437_point(unsigned char code);

// True when the glyph of code is of East Asian ambiguous width: a terminal set
// for East Asian text draws it two cells wide, where the screen has room for one.
bool cp437_ambiguous_width(unsigned char code);

// The code whose glyph is the Unicode character, or -1 when code page 437 has none.
// Only codes 32 and above are given, since the ones below are keys of their own.
int cp437_from_unicode(char32_t character);
