// What ringwait-slot prints: the texts of a dial entry as glyphs, the shell
// assignments of the dial slot and the lines of the entry list. Nothing here
// reads a file or writes anywhere.
#pragma once

#include <string>
#include <string_view>

#include "charset.h"
#include "dial_directory.h"

// Appends the glyph that shows byte on the screen, as the programs show it in
// the character set: UTF-8, or one byte. All glyph output of ringwait-slot
// goes through here.
void append_glyph(std::string& out, unsigned char byte, const Charset& charset);

// The text with each of its bytes shown as its glyph.
std::string glyph_text(std::string_view text, const Charset& charset);

// Appends text as one shell word in single quotes; a quote inside is written
// '\'' so that no byte of it can end the word.
void append_quoted(std::string& out, std::string_view text);

// The assignments who='…', number='…' and script='…', one a line, for eval.
std::string entry_assignments(const DialEntry& entry, const Charset& charset);

// One line of the list: the index, a tab, who, a tab, number, a tab, script.
std::string entry_list_line(int index, const DialEntry& entry, const Charset& charset);

