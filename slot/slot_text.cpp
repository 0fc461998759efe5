// The texts ringwait-slot prints. Every byte of a dial file goes out as its
// code-page-437 glyph, so no control code from the file reaches a terminal
// that later shows the value, and no tab or line break can split a line of
// the list. The shell assignments quote the glyph text, never the raw bytes.
#include "slot_text.h"


void append_glyph(std::string& out, unsigned char byte, const Charset& charset) {
    out += charset_glyph(charset, byte);
}

std::string glyph_text(std::string_view text, const Charset& charset) {
    std::string out;
    for (char c : text) append_glyph(out, static_cast<unsigned char>(c), charset);
    return out;
}

void append_quoted(std::string& out, std::string_view text) {
    out += '\'';
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
}

namespace {

// Appends name='value' and a line break, the value shown as glyphs.
void append_assignment(std::string& out, const char* name, std::string_view text, const Charset& charset) {
    out += name;
    out += '=';
    append_quoted(out, glyph_text(text, charset));
    out += '\n';
}

}  // namespace

std::string entry_assignments(const DialEntry& entry, const Charset& charset) {
    std::string out;
    append_assignment(out, "who", entry.who, charset);
    append_assignment(out, "number", entry.number, charset);
    append_assignment(out, "script", entry.script, charset);
    return out;
}

std::string entry_list_line(int index, const DialEntry& entry, const Charset& charset) {
    std::string out = std::to_string(index);
    for (std::string_view text : {entry.who, entry.number, entry.script}) {
        out += '\t';
        out += glyph_text(text, charset);
    }
    out += '\n';
    return out;
}
